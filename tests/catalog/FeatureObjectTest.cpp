// Feature objects: class choice, identity rules, generations and the tool-version choices.
#include "catalog/mdlFtnA_Base.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "catalog/BuiltInNames.h"
#include "CatalogTestSupport.h"

namespace tarq {
namespace {

using test::CatalogFolder;

// A listed name and the class CreateFeatureObject is expected to pick for it.
struct ClassCase {
  const char* listedName;
  const char* className;
};

// No CatalogFolder here, so class choice and initialisation are expected to work without a program
// folder.
class FeatureClassTest : public ::testing::TestWithParam<ClassCase> {};

// dynamic_cast also succeeds for subclasses, so if any of these classes derives from another, the
// derived one has to be tested first. The first hit wins, and anything else reports the base.
std::string ClassOf(const TFtnABase& object) {
  if (dynamic_cast<const TFtnA_M42*>(&object)) return "TFtnA_M42";
  if (dynamic_cast<const TFtnA_TheM41*>(&object)) return "TFtnA_TheM41";
  if (dynamic_cast<const TFtnA_TheM40*>(&object)) return "TFtnA_TheM40";
  if (dynamic_cast<const TFtnA_TheM39*>(&object)) return "TFtnA_TheM39";
  if (dynamic_cast<const TFtnA_TheM34*>(&object)) return "TFtnA_TheM34";
  if (dynamic_cast<const TFtnA_TheM38*>(&object)) return "TFtnA_TheM38";
  if (dynamic_cast<const TFtnA_TheM35*>(&object)) return "TFtnA_TheM35";
  if (dynamic_cast<const TFtnA_TheM37*>(&object)) return "TFtnA_TheM37";
  if (dynamic_cast<const TFtnA_TheM36*>(&object)) return "TFtnA_TheM36";
  if (dynamic_cast<const TFtnA_TheM33*>(&object)) return "TFtnA_TheM33";
  if (dynamic_cast<const TFtnA_TheM32*>(&object)) return "TFtnA_TheM32";
  if (dynamic_cast<const TFtnA_TheM31*>(&object)) return "TFtnA_TheM31";
  return "TFtnABase";
}

// Every name, including unknown or empty ones, yields an object with Initialised set to 1.
TEST_P(FeatureClassTest, ChosenByExactListedName) {
  const auto object = CreateFeatureObject(GetParam().listedName);
  EXPECT_EQ(ClassOf(*object), GetParam().className);
  EXPECT_EQ(object->Initialised, 1);
}

// Only the exact family name selects a family class. A generation name, lower case, a trailing
// space, another model or an empty name all fall back to the base.
INSTANTIATE_TEST_SUITE_P(
    Families, FeatureClassTest,
    ::testing::Values(ClassCase{"M42", "TFtnA_M42"}, ClassCase{"M41", "TFtnA_TheM41"},
                      ClassCase{"M40", "TFtnA_TheM40"}, ClassCase{"M39", "TFtnA_TheM39"},
                      ClassCase{"M34", "TFtnA_TheM34"}, ClassCase{"M38", "TFtnA_TheM38"},
                      ClassCase{"M35", "TFtnA_TheM35"}, ClassCase{"M37", "TFtnA_TheM37"},
                      ClassCase{"M36", "TFtnA_TheM36"}, ClassCase{"M33", "TFtnA_TheM33"},
                      ClassCase{"M32", "TFtnA_TheM32"}, ClassCase{"M31", "TFtnA_TheM31"},
                      // Generation names, other letter case and other models: the base class.
                      ClassCase{"M41(02)", "TFtnABase"}, ClassCase{"m41", "TFtnABase"},
                      ClassCase{"M41 ", "TFtnABase"}, ClassCase{"M14", "TFtnABase"},
                      ClassCase{"", "TFtnABase"}));

// The base object has no codes. Nothing matches and no generation maps, and its code is "0". Its
// entries are only "0=" and "1=1", mirrored in the manager, whose At(1) is the second entry with
// Code "1".
TEST(FeatureObject, BaseObjectMatchesNothingAndOffersOnlyZeroAndOne) {
  CatalogFolder folder;
  auto object = CreateFeatureObject("M14");
  object->SetSwitches("M14");
  EXPECT_FALSE(object->MatchIdentity("M14", "USB\\VID_FA57&PID_4101", true).found);
  EXPECT_FALSE(object->MatchIdentity("M14", "", true).found);
  EXPECT_FALSE(object->MatchSecondLevel("M14", "VID_FA57&PID_4101").found);
  EXPECT_EQ(object->DisplayIdentities("M14"), "");
  EXPECT_FALSE(object->BaseNameForGeneration("M14", "1").found);
  EXPECT_EQ(object->GenerationCode(), "0");
  std::vector<std::string> list;
  TObj_Ult_PrtVerOfToolMg manager;
  object->FillGenerationEntries(list, manager);
  EXPECT_EQ(list, (std::vector<std::string>{"0=", "1=1"}));
  ASSERT_EQ(manager.Count(), 2);
  EXPECT_EQ(manager.At(1).Name, "1=1");
  EXPECT_EQ(manager.At(1).Code, "1");
}

// Construction alone fills the family's generation names and rule codes, with no SetSwitches call
// and no folder. M40 has a third name but no code A, so an M40-looking identity does not match.
TEST(FeatureObject, TwoSlotFamilyFillsNamesAndRulesOnly) {
  const auto object = CreateFeatureObject("M33");
  EXPECT_EQ(object->GenName1, "M33(01)");
  EXPECT_EQ(object->GenName2, "M33(02)");
  EXPECT_EQ(object->FamilyName, "M33");
  EXPECT_EQ(object->CodeA, BN_Usb_M33_A());
  EXPECT_EQ(object->DisplayList, "");
  EXPECT_EQ(object->SecondListA, "");
  const auto m40 = CreateFeatureObject("M40");
  EXPECT_EQ(m40->GenName3, "M40(03)");
  EXPECT_EQ(m40->CodeA, "");
  EXPECT_FALSE(m40->MatchIdentity("M40", "VID_FA57&PID_4001", false).found);
}

// A listed name, a device identity and whether it is the last device. The last three fields are
// the expected match result and code.
struct IdentityCase {
  const char* listedName;
  const char* identity;
  bool lastDevice;
  bool found;
  const char* baseName;
  const char* code;
};

void PrintTo(const IdentityCase& c, std::ostream* os) {
  *os << c.listedName << " / " << c.identity << (c.lastDevice ? " (last)" : "");
}

class MatchIdentityTest : public ::testing::TestWithParam<IdentityCase> {};

// The global identity code is seeded first. This shows that a match overwrites it with the match's
// code, while a miss leaves "before" in place.
TEST_P(MatchIdentityTest, RulesInOrder) {
  const auto& c = GetParam();
  SetCurrentIdentityCode("before");
  const auto object = CreateFeatureObject(c.listedName);
  const IdentityMatch match = object->MatchIdentity(c.listedName, c.identity, c.lastDevice);
  EXPECT_EQ(match.found, c.found);
  EXPECT_EQ(match.baseName, c.baseName);
  EXPECT_EQ(match.identityCode, c.code);
  EXPECT_EQ(CurrentIdentityCode(), c.found ? c.code : "before");
}

// The identity may carry a "USB\" prefix and a trailing part, and the code is found inside it. For
// the last device, an unknown or empty identity falls back to the first generation and its code A.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchIdentityTest,
    ::testing::Values(
        // Rule 1 (code A), rule 2 (code B), predicate 3 (code C).
        IdentityCase{"M42", "USB\\VID_FA57&PID_4201\\7", false, true, "M42(01)", "VID_FA57&PID_4201"},
        IdentityCase{"M42", "USB\\VID_FA57&PID_4202\\7", false, true, "M42(02)", "VID_FA57&PID_4202"},
        IdentityCase{"M42", "USB\\VID_FA58&PID_4203\\7", false, true, "M42(03)", "VID_FA58&PID_4203"},
        // No code: nothing, unless this is the last device (the family's own name).
        IdentityCase{"M42", "USB\\VID_1234&PID_0001", false, false, "", ""},
        IdentityCase{"M42", "USB\\VID_1234&PID_0001", true, true, "M42(01)", "VID_FA57&PID_4201"},
        IdentityCase{"M42", "", true, true, "M42(01)", "VID_FA57&PID_4201"},
        // Two-slot families have no code C: an unknown device never matches predicate 3.
        IdentityCase{"M31", "USB\\VID_1234&PID_0001", false, false, "", ""},
        IdentityCase{"M31", "USB\\VID_FA57&PID_3102", false, true, "M31(02)", "VID_FA57&PID_3102"},
        IdentityCase{"M39", "VID_FA58&PID_3902", false, true,
                     "M39(0B9D5F3A6C2E48D19E7A4F12C8B05D63)", "VID_FA58&PID_3902"},
        // Another family's code does not match.
        IdentityCase{"M41", "USB\\VID_FA57&PID_4201", false, false, "", ""}));

// Rules are chosen by the listed name passed in, not by the object's family. M42 answers nothing
// for "M14", even as the last device. M41's first rule applies to any name, but its second rule
// does not.
TEST(FeatureObject, RuleListsDecideWhichListedNamesARuleAppliesTo) {
  const auto m42 = CreateFeatureObject("M42");
  // The object asked with another listed name: rule lists do not hold it.
  EXPECT_FALSE(m42->MatchIdentity("M14", "VID_FA57&PID_4201", false).found);
  EXPECT_FALSE(m42->MatchIdentity("M14", "", true).found);
  // The M41 family's first rule applies to every listed name.
  const auto m41 = CreateFeatureObject("M41");
  EXPECT_TRUE(m41->MatchIdentity("M14", "VID_FA57&PID_4101", false).found);
  EXPECT_FALSE(m41->MatchIdentity("M14", "VID_FA57&PID_4102", false).found);
}

// DisplayIdentities joins codes A and B for the object's own listed name and gives "" for other
// names. MatchSecondLevel finds a code inside longer typed text and answers the generation name.
// M42's third code is not a second-level rule, while M41's is.
TEST(FeatureObject, SecondLevelRulesAndDisplayIdentities) {
  const auto m42 = CreateFeatureObject("M42");
  EXPECT_EQ(m42->DisplayIdentities("M42"), "VID_FA57&PID_4201,VID_FA57&PID_4202");
  EXPECT_EQ(m42->DisplayIdentities("M41"), "");
  auto answer = m42->MatchSecondLevel("M42", "typed VID_FA57&PID_4202");
  EXPECT_TRUE(answer.found);
  EXPECT_EQ(answer.name, "M42(02)");
  EXPECT_FALSE(m42->MatchSecondLevel("M42", "VID_FA58&PID_4203").found);
  const auto m41 = CreateFeatureObject("M41");
  answer = m41->MatchSecondLevel("M41", "VID_FA58&PID_4103");
  EXPECT_TRUE(answer.found);
  EXPECT_EQ(answer.name, "M41(03)");
}

// The switches come from the model groups, so a folder is needed. Each SetSwitches call sets every
// switch again: the debug entry turns on only once both markers exist, and a name outside the
// groups turns all seven off.
TEST(FeatureObject, SwitchesComeFromTheGroupsAndDebugEntryNeedsDebugMode) {
  test::CatalogFolder folder;
  auto m41 = CreateFeatureObject("M41");
  m41->SetSwitches("M41");
  EXPECT_EQ(m41->SwGenerationMap, 1);
  EXPECT_EQ(m41->SwGeneration2, 1);
  EXPECT_EQ(m41->SwDebugEntry, 0);  // no debug mode
  EXPECT_EQ(m41->SwGen1LabelV104, 1);
  EXPECT_EQ(m41->SwGen2LabelV2, 1);
  EXPECT_EQ(m41->SwGen2LabelV4, 0);
  folder.Folder().CreateDebugMarker();
  folder.Folder().CreateSecondDebugMarker();
  m41->SetSwitches("M41");
  EXPECT_EQ(m41->SwDebugEntry, 1);
  m41->SetSwitches("M14");
  EXPECT_EQ(m41->SwGenerationMap + m41->SwGeneration2 + m41->SwDebugEntry + m41->SwReserved +
                m41->SwGen1LabelV104 + m41->SwGen2LabelV2 + m41->SwGen2LabelV4,
            0);
}

// With no language file, the shipped default texts are used. Entries are "code=display", and debug
// mode adds code 99. At(2) is the third entry, whose Hint is the bracketed text. Code 3 has no
// entry.
TEST(FeatureObject, GenerationChoicesFollowTheSwitches) {
  test::CatalogFolder folder;  // no language file: the shipped default texts
  folder.Folder().CreateDebugMarker();
  folder.Folder().CreateSecondDebugMarker();
  auto m41 = CreateFeatureObject("M41");
  m41->SetSwitches("M41");
  std::vector<std::string> list;
  TObj_Ult_PrtVerOfToolMg manager;
  m41->FillGenerationEntries(list, manager);
  EXPECT_EQ(list, (std::vector<std::string>{"0=", "1=1(固件V1.04.XX)", "2=2(固件V2.XX.XX)",
                                            "99=99(调试)"}));
  ASSERT_EQ(manager.Count(), 4);
  EXPECT_EQ(manager.At(2).Display, "2(固件V2.XX.XX)");
  EXPECT_EQ(manager.At(2).Hint, "固件V2.XX.XX");
  EXPECT_EQ(manager.FindByCode("99")->Display, "99(调试)");
  EXPECT_EQ(m41->DisplayForCode("2").name, "2(固件V2.XX.XX)");
  EXPECT_FALSE(m41->DisplayForCode("3").found);

  // M42's generation 1 has no hint, so its display is just "1". It gets no code 99 even in debug
  // mode, because the debug entry is switched per family.
  auto m42 = CreateFeatureObject("M42");
  m42->SetSwitches("M42");
  EXPECT_EQ(m42->DisplayForCode("1").name, "1");
  EXPECT_EQ(m42->DisplayForCode("2").name, "2(固件V4.XX.XX)");
  EXPECT_FALSE(m42->DisplayForCode("99").found);

  // M38 allows only generation 1, so code 2 gets no display at all.
  auto m38 = CreateFeatureObject("M38");
  m38->SetSwitches("M38");
  EXPECT_EQ(m38->DisplayForCode("1").name, "1(固件V1.04.XX)");
  EXPECT_FALSE(m38->DisplayForCode("2").found);  // generation 2 not allowed
}

// The section is chosen by LanguageId. The template's {0} is replaced by the hint, so code 1
// becomes "1(Firmware V1.04.XX line)", and the debug entry takes its word from the file.
TEST(FeatureObject, GenerationTemplateComesFromTheLanguageFile) {
  test::CatalogFolder folder;
  folder.WriteFile("UtilityForLabelLanguage.ini",
                   "[1033]\nFtnA_PrtVerOfTool_Template=Firmware [{0}] line\n"
                   "FtnA_PrtVerOfTool_Debug=Debug\n");
  Module().LanguageFileName = "UtilityForLabelLanguage.ini";
  Module().LanguageId = "1033";
  folder.Folder().CreateDebugMarker();
  folder.Folder().CreateSecondDebugMarker();
  auto m41 = CreateFeatureObject("M41");
  m41->SetSwitches("M41");
  EXPECT_EQ(m41->DisplayForCode("1").name, "1(Firmware V1.04.XX line)");
  EXPECT_EQ(m41->DisplayForCode("99").name, "99(Debug)");
}

// Codes 1 and 2 map to the (01) and (02) names. Code 0 and the debug code 99 map to nothing.
TEST(FeatureObject, BaseNameForGeneration) {
  test::CatalogFolder folder;
  auto m41 = CreateFeatureObject("M41");
  m41->SetSwitches("M41");
  EXPECT_EQ(m41->BaseNameForGeneration("M41", "1").name, "M41(01)");
  EXPECT_EQ(m41->BaseNameForGeneration("M41", "2").name, "M41(02)");
  EXPECT_FALSE(m41->BaseNameForGeneration("M41", "0").found);
  EXPECT_FALSE(m41->BaseNameForGeneration("M41", "99").found);
  // Mapping enabled, code 2, but generation 2 not allowed: no change.
  auto m38 = CreateFeatureObject("M38");
  m38->SetSwitches("M38");
  EXPECT_TRUE(m38->BaseNameForGeneration("M38", "1").found);
  EXPECT_FALSE(m38->BaseNameForGeneration("M38", "2").found);
  // Mapping not enabled.
  auto m33 = CreateFeatureObject("M33");
  m33->SetSwitches("M33");
  EXPECT_FALSE(m33->BaseNameForGeneration("M33", "1").found);
}

// The base name given to the assigner for M38, with the generation code and the two override
// values that are expected to follow.
struct M38Case {
  const char* baseName;
  const char* code;
  int commandTest;
  int frontLearn;
};

class M38OverridesTest : public ::testing::TestWithParam<M38Case> {};

// SetNames makes the chosen object current. Its generation code is read from the base name: (01)
// gives 1, (02) gives 2, and the bare name or another family's generation name gives 0. Code 1
// sets only the front-learn override and code 2 only the command-test override.
TEST_P(M38OverridesTest, FollowTheGenerationCode) {
  test::CatalogFolder folder;
  CreateFeatureObjects();
  TASetFtnA& assigner = *FeatureAssigner();
  assigner.Prepare("M38");
  assigner.SetNames("M38", GetParam().baseName, "M38");
  const TFtnABase* object = CurrentFeatureObject();
  EXPECT_EQ(object->GenerationCode(), GetParam().code);
  EXPECT_EQ(object->CommandTestOverride, GetParam().commandTest);
  EXPECT_EQ(object->FrontLearnOverride, GetParam().frontLearn);
}

INSTANTIATE_TEST_SUITE_P(Codes, M38OverridesTest,
                         ::testing::Values(M38Case{"M38(01)", "1", 0, 1},
                                           M38Case{"M38(02)", "2", 2, 0},
                                           M38Case{"M38", "0", 0, 0},
                                           M38Case{"M41(02)", "0", 0, 0}));

// M41(02) still gives generation code 2, but this family sets no override.
TEST(FeatureAssigner, OtherFamiliesKeepNoOverrides) {
  test::CatalogFolder folder;
  CreateFeatureObjects();
  FeatureAssigner()->Prepare("M41");
  FeatureAssigner()->SetNames("M41", "M41(02)", "M41");
  EXPECT_EQ(CurrentFeatureObject()->GenerationCode(), "2");
  EXPECT_EQ(CurrentFeatureObject()->CommandTestOverride, 0);
  EXPECT_EQ(CurrentFeatureObject()->ListedName, "M41");
}

// The start-up hook creates the assigner and an initialised current object. FillToolVersions
// replaces it with the asked family's object. After a code is set, MapByToolVersion answers only
// for that family, and freeing nulls both.
TEST(FeatureAssigner, SelectionReplacesTheObjectAndFillsToolVersions) {
  test::CatalogFolder folder;
  StartUpHooks().CreateFeatureObjects();
  ASSERT_NE(FeatureAssigner(), nullptr);
  ASSERT_NE(CurrentFeatureObject(), nullptr);
  EXPECT_EQ(CurrentFeatureObject()->Initialised, 1);
  std::vector<std::string> list;
  TObj_Ult_PrtVerOfToolMg manager;
  FeatureAssigner()->FillToolVersions("M42", list, manager);
  EXPECT_EQ(CurrentFeatureObject()->FamilyName, "M42");
  EXPECT_EQ(list, (std::vector<std::string>{"0=", "1=1", "2=2(固件V4.XX.XX)"}));
  FeatureAssigner()->SetToolVersionCode("1");
  EXPECT_EQ(FeatureAssigner()->MapByToolVersion("M42"), "M42(01)");
  EXPECT_EQ(FeatureAssigner()->MapByToolVersion("M41"), std::nullopt);
  StartUpHooks().FreeFeatureObjects();
  EXPECT_EQ(FeatureAssigner(), nullptr);
  EXPECT_EQ(CurrentFeatureObject(), nullptr);
}

// Records the order in which entries are freed.
std::vector<std::string>* gFreed = nullptr;
// Writes its code to gFreed when destroyed, so gFreed must point at a live vector while any of
// these exists.
class RecordingEntry : public TObj_Ult_PrtVerOfToolA {
 public:
  explicit RecordingEntry(std::string code) : TObj_Ult_PrtVerOfToolA(code, code, "") {}
  ~RecordingEntry() override { gFreed->push_back(Code); }
};

// Clear destroys entries last to first. A null Add is not counted. The manager's destructor clears
// too, which the "9" entry shows. gFreed is reset afterwards so no later destructor writes to the
// dead local vector.
TEST(ToolVersionManager, ClearFreesLastFirst) {
  std::vector<std::string> freed;
  gFreed = &freed;
  {
    TObj_Ult_PrtVerOfToolMg manager;
    for (const char* code : {"0", "1", "2"}) manager.Add(std::make_unique<RecordingEntry>(code));
    manager.Add(nullptr);
    EXPECT_EQ(manager.Count(), 3);
    manager.Clear();
    EXPECT_EQ(freed, (std::vector<std::string>{"2", "1", "0"}));
    EXPECT_EQ(manager.Count(), 0);
    manager.Add(std::make_unique<RecordingEntry>("9"));
  }
  EXPECT_EQ(freed.back(), "9");  // destroy clears
  gFreed = nullptr;
}

}  // namespace
}  // namespace tarq
