// Editions: the class per tool type and edition tag, their values, model lists and folders.
#include "catalog/mdlOemClass.h"

#include <gtest/gtest.h>

#include <set>

#include "catalog/BuiltInNames.h"
#include "catalog/CatalogFiles.h"
#include "CatalogTestSupport.h"
#include "core/GlobalObjects.h"
#include "core/PlatformPaths.h"
#include "core/Roles.h"
#include "core/StartUp.h"

namespace tarq {
namespace {

using test::CatalogFolder;

// One row of the parameter table. The tool type and tag go to CreateEdition unchanged, and an
// empty class name means the case expects the general edition, which has no TOemRowEdition behind
// it.
struct EditionCase {
  const char* toolType;
  const char* tag;
  const char* className;  // empty: the general edition
};

// gtest calls this to name each parameter as toolType/tag in test names and failure output,
// instead of dumping the struct's bytes.
void PrintTo(const EditionCase& c, std::ostream* os) { *os << c.toolType << "/" << c.tag; }

// Each parameter gets its own CatalogFolder, so the AppData folders that one case's edition
// creates are gone before the next case starts.
class CreateEditionTest : public ::testing::TestWithParam<EditionCase> {
 protected:
  CatalogFolder folder_;
};

TEST_P(CreateEditionTest, PicksTheClassByExactMatchOfBothTexts) {
  const auto& c = GetParam();
  // ToolType and EditionTag must come back exactly as passed, for table editions and the general
  // edition alike.
  const auto edition = CreateEdition(c.toolType, c.tag);
  ASSERT_NE(edition, nullptr);
  EXPECT_EQ(edition->ToolType, c.toolType);
  EXPECT_EQ(edition->EditionTag, c.tag);
  // The cast separates editions built from an EditionRows row from the general edition. A null
  // result is the expected outcome for every empty className.
  const auto* row = dynamic_cast<const TOemRowEdition*>(edition.get());
  // General edition: there is no row to compare against, so the test only checks that the user
  // data folder is the fallback AppData + "TarqUtility/".
  if (std::string(c.className).empty()) {
    EXPECT_EQ(row, nullptr);
    EXPECT_EQ(edition->UserDataFolder(), folder_.Folder().AppData() + "TarqUtility/");
    return;
  }
  ASSERT_NE(row, nullptr);
  // Looks up the table row by class name and checks that every value the edition shows comes from
  // that row. The matched flag catches a class name listed here that has no row at all.
  bool matched = false;
  for (const auto& r : EditionRows()) {
    if (std::string(r.className) == c.className) {
      matched = true;
      EXPECT_EQ(std::string(r.tag), c.tag);
      EXPECT_EQ(std::string(r.toolType), c.toolType);
      EXPECT_EQ(edition->DisplayName, r.displayName);
      EXPECT_EQ(edition->Identifier, r.identifier);
      EXPECT_EQ(edition->Suffix, r.suffix);
    }
  }
  EXPECT_TRUE(matched);
  // The folder must exist on disk once the edition has been made and asked for it. The path is
  // streamed so a failure shows which folder was missing.
  EXPECT_TRUE(FolderExists(edition->UserDataFolder())) << edition->UserDataFolder();
}

// Class names do not follow from the tags. "Label_Trelby_Custom" picks TOemLabel_Trelby while
// "Label_Trelby" picks the general edition. The last group shows that the lookup compares letter
// case, tool type and leading spaces exactly.
INSTANTIATE_TEST_SUITE_P(
    Table, CreateEditionTest,
    ::testing::Values(
        EditionCase{"Mobile", "Mobile_Bravik", "TOemMobileBravik"},
        EditionCase{"Mobile", "Mobile_Printer", "TOemMobile_Printer"},
        EditionCase{"Mobile", "Mobile_Logistics", "TOemMobile_Logistics"},
        EditionCase{"Mobile", "Mobile_Velmo", "TOemMobile_Velmo"},
        EditionCase{"Label", "Label_Ostrel", "TOemLabelOstrel"},
        EditionCase{"Label", "Label_Frunda", "TOemLabelFrunda"},
        EditionCase{"Label", "Label_Glavey", "TOemLabelGlavey"},
        EditionCase{"Label", "Label_Qz_OfWx", "TOemLabel_Qz_OfWx"},
        EditionCase{"Label", "Label_Lumbra", "TOemLabel_Lumbra"},
        EditionCase{"Label", "Label_CrossBorderEBussiness", "TOemLabel_CrossBorderEBussiness"},
        EditionCase{"Label", "Label_Pexin_OfWx_OrQz", "TOemLabel_Pexin_OfWx_OrQz"},
        EditionCase{"Label", "Label_ElectricBusiness", "TOemLabel_ElectricBusiness"},
        EditionCase{"Label", "Label_Velmo_M41", "TOemLabel_Velmo_M41"},
        EditionCase{"Label", "Label_Droval", "TOemLabel_Droval"},
        EditionCase{"Label", "Label_M14", "TOemLabel_M14"},
        EditionCase{"Label", "Label_Yorrel", "TOemLabel_Yorrel"},
        EditionCase{"Label", "Label_Skenla", "TOemLabel_Skenla"},
        EditionCase{"Label", "Label_Channel", "TOemLabel_Channel"},
        EditionCase{"Label", "Label_Trelby_Custom", "TOemLabel_Trelby"},
        EditionCase{"Label", "Label_M38", "TOemLabel_M38"},
        EditionCase{"Label", "Label_Mavrin", "TOemLabel_Mavrin"},
        EditionCase{"Label", "Label_Neutral_OfAllA", "TOemLabel_Neutral_OfAllA"},
        EditionCase{"Label", "Label_Cundor", "TOemLabel_Cundor"},
        EditionCase{"Label", "Label_Zephal", "TOemLabel_Zephal"},
        // Anything else is the general edition: case, tool type and spaces count.
        EditionCase{"Label", "", ""}, EditionCase{"Label", "Label_Unknown", ""},
        EditionCase{"Label", "label_zephal", ""}, EditionCase{"label", "Label_Zephal", ""},
        EditionCase{"Mobile", "Label_Zephal", ""}, EditionCase{"Label", "Mobile_Bravik", ""},
        EditionCase{"Label", "Label_Trelby", ""}, EditionCase{"Label", " Label_Zephal", ""},
        EditionCase{"", "", ""}));

// Checks the row table: exactly 24 rows and unique tags. Identifiers must be 32 upper-case hex
// digits and folder codes must fit "AA99999AAA", as "ZP10020ZPH" does. Both must be unique, so no
// two editions share a user data folder.
TEST(EditionRows, EveryRowIsWellFormed) {
  std::set<std::string> tags, identifiers, codes;
  EXPECT_EQ(EditionRows().size(), 24u);
  for (const auto& row : EditionRows()) {
    SCOPED_TRACE(row.tag);
    EXPECT_TRUE(tags.insert(row.tag).second);
    EXPECT_TRUE(std::string(row.toolType) == "Label" || std::string(row.toolType) == "Mobile");
    EXPECT_TRUE(IsModelGroup(row.ownModelGroup)) << row.ownModelGroup;
    EXPECT_FALSE(ModelGroupMembers(row.ownModelGroup).empty());
    const std::string id = row.identifier, code = row.folderCode;
    // A row either has both an identifier and a folder code or neither. The folder code alone
    // decides the per-edition folder checked further down.
    EXPECT_EQ(id.empty(), code.empty()) << "identifier and folder code come together";
    if (!id.empty()) {
      EXPECT_TRUE(test::MatchesShape(id, std::string(32, 'H')));
      EXPECT_TRUE(test::MatchesShape(code, "AA99999AAA"));
      EXPECT_TRUE(identifiers.insert(id).second);
      EXPECT_TRUE(codes.insert(code).second);
    }
    // Every map line must have the form name=value, and its name must be one of the edition's own
    // models. The assertion stops this row's checks at the first line without '='.
    for (const auto& line : row.mapLines) {
      const auto eq = line.find('=');
      ASSERT_NE(eq, std::string::npos) << line;
      // Every mapped name is a model the edition offers.
      EXPECT_TRUE(InModelList(ModelGroupText(row.ownModelGroup), line.substr(0, eq))) << line;
    }
    // mapMode is only checked for rows that actually carry map lines. For rows without them any
    // value passes.
    EXPECT_TRUE(row.mapLines.empty() || row.mapMode == 1 || row.mapMode == 2);
  }
}

// Pins the full set of values the neutral edition gets from its row. This includes protocol lists
// that are only commas or empty, and a display name that is deliberately blank.
TEST(Edition, NeutralEditionFollowsItsPattern) {
  CatalogFolder folder;
  const auto edition = CreateEdition("Label", "Label_Neutral_OfAllA");
  EXPECT_EQ(edition->VersionMode, 1);
  EXPECT_EQ(edition->VersionText, "V1.0.0.0");
  EXPECT_EQ(edition->CaptionMode, 1);
  EXPECT_EQ(edition->DisplayName, "");
  EXPECT_EQ(edition->ModelListMode, 2);
  EXPECT_EQ(edition->OwnModelList.size(), 3u);
  EXPECT_EQ(edition->MapMode, 2);
  EXPECT_EQ(edition->MapLines.size(), 2u);
  EXPECT_EQ(edition->ProtocolTspl.Mode, 3);
  EXPECT_EQ(edition->ProtocolTspl.List, ",");
  EXPECT_EQ(edition->ProtocolEsc.List, ",,");
  EXPECT_EQ(edition->ProtocolCpcl.List, ",,");
  EXPECT_EQ(edition->ProtocolZpl.Mode, 3);
  EXPECT_EQ(edition->ProtocolZpl.List, "");
  EXPECT_EQ(edition->ShowLanguageRow, 1);
  EXPECT_EQ(edition->OfferLanguage2052, 1);
  EXPECT_EQ(edition->OfferLanguage1033, 1);
  EXPECT_EQ(edition->OfferLanguage1042 + edition->OfferLanguage7 + edition->OfferLanguage1040 +
                edition->OfferLanguage1036,
            0);
  EXPECT_EQ(edition->ShowLanguageIdRow, 1);
}

// An empty tag gives every mode at 0 and no identifier or suffix. TSPL mode 1 and the language id
// row are the exceptions. The fallback folder is created on disk.
TEST(Edition, GeneralEditionHasAllDefaults) {
  CatalogFolder folder;
  const auto edition = CreateEdition("Label", "");
  EXPECT_EQ(edition->ProtocolTspl.Mode, 1);
  EXPECT_EQ(edition->VersionMode, 0);
  EXPECT_EQ(edition->CaptionMode, 0);
  EXPECT_EQ(edition->ModelListMode, 0);
  EXPECT_EQ(edition->MapMode, 0);
  EXPECT_EQ(edition->Identifier, "");
  EXPECT_EQ(edition->PrinterDialogMode, 0);
  EXPECT_EQ(edition->ShowLanguageIdRow, 1);
  EXPECT_EQ(edition->EditionSuffix(), "");
  EXPECT_EQ(edition->UserDataFolder(), folder.Folder().AppData() + "TarqUtility/");
  EXPECT_TRUE(FolderExists(edition->UserDataFolder()));
}

// An edition with a folder code stores under AppData/<code>/OcUserData/. Making it must not also
// create the TarqUtility fallback folder.
TEST(Edition, IdentityGivesAFolderUnderTheFolderCode) {
  CatalogFolder folder;
  const auto edition = CreateEdition("Label", "Label_Zephal");
  EXPECT_EQ(edition->UserDataFolder(), folder.Folder().AppData() + "ZP10020ZPH/OcUserData/");
  EXPECT_TRUE(FolderExists(edition->UserDataFolder()));
  EXPECT_FALSE(FolderExists(folder.Folder().AppData() + "TarqUtility"));
}

// MapName looks up whole names exactly. "Zephal M250" maps to "M150", and the longer "Zephal M250
// BT" has its own line. Lower case, a prefix of a name and an empty name are all not found.
TEST(Edition, MapNameIsExactAndCaseSensitive) {
  CatalogFolder folder;
  const auto edition = CreateEdition("Label", "Label_Zephal");
  EXPECT_EQ(edition->MapName("Zephal M250").name, "M150");
  EXPECT_TRUE(edition->MapName("Zephal M250 BT").found);
  EXPECT_FALSE(edition->MapName("zephal m250").found);
  EXPECT_FALSE(edition->MapName("Zephal M25").found);
  EXPECT_FALSE(edition->MapName("").found);
}

class FillModelListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // CRLF endings, an empty line and a padded entry. The expectations below show empty lines
    // dropped and outer spaces trimmed, while the inner space of "M14 BT" is kept.
    folder_.WriteFile("CompanyPrinterList_Label.txt", "M01\r\n\r\n  M14 BT \r\nM08\r\n");
  }
  CatalogFolder folder_;
};

// The same vector is reused and starts with "stale". Each call replaces its contents rather than
// appending. Mode 0 takes the file only, 1 the own list only, and 2 the file followed by the own
// list.
TEST_F(FillModelListTest, ModesChooseFileOwnOrBoth) {
  TOemClass edition;
  edition.OwnModelList = {"Own A", "Own B"};
  std::vector<std::string> list = {"stale"};
  edition.ModelListMode = 0;
  edition.FillModelList(list);
  EXPECT_EQ(list, (std::vector<std::string>{"M01", "M14 BT", "M08"}));
  edition.ModelListMode = 1;
  edition.FillModelList(list);
  EXPECT_EQ(list, (std::vector<std::string>{"Own A", "Own B"}));
  edition.ModelListMode = 2;
  edition.FillModelList(list);
  EXPECT_EQ(list, (std::vector<std::string>{"M01", "M14 BT", "M08", "Own A", "Own B"}));
}

// The mode is left as a fresh TOemClass sets it. With the company file gone, the stale entry is
// still cleared and no error is raised.
TEST_F(FillModelListTest, MissingFileGivesAnEmptyList) {
  std::filesystem::remove(folder_.Folder().Files() + "CompanyPrinterList_Label.txt");
  TOemClass edition;
  std::vector<std::string> list = {"stale"};
  edition.FillModelList(list);
  EXPECT_TRUE(list.empty());
}

// Both debug markers are created here. The list is then reported once as an Information prompt,
// with a fixed prefix followed by the entries joined by commas.
TEST_F(FillModelListTest, DebugModeShowsTheList) {
  auto prompt = std::make_shared<RecordingPrompt>();
  SetPrompt(prompt);
  folder_.Folder().CreateDebugMarker();
  folder_.Folder().CreateSecondDebugMarker();
  TOemClass edition;
  std::vector<std::string> list;
  edition.FillModelList(list);
  ASSERT_EQ(prompt->Entries().size(), 1u);
  EXPECT_EQ(prompt->Entries()[0].kind, PromptKind::Information);
  EXPECT_EQ(prompt->Entries()[0].text, "Test_PrtList____x:M01,M14 BT,M08");
}

// Without the debug markers, filling the list must not touch the prompt at all.
TEST_F(FillModelListTest, NoPromptOutsideDebugMode) {
  auto prompt = std::make_shared<RecordingPrompt>();
  SetPrompt(prompt);
  TOemClass edition;
  std::vector<std::string> list;
  edition.FillModelList(list);
  EXPECT_TRUE(prompt->Entries().empty());
}

// One combination of the module's programmer switch and the real marker file, with the model list
// the Velmo edition must then give.
struct VelmoCase {
  bool programmerSwitch;
  bool realMarker;
  std::vector<std::string> expected;
};

class VelmoModelListTest : public ::testing::TestWithParam<VelmoCase> {
 protected:
  CatalogFolder folder_;
};

// The switch is set and the marker written before CreateEdition. This way the edition sees them
// whether it reads them when made or when filling.
TEST_P(VelmoModelListTest, ProgrammerSwitchAndRealMarker) {
  const auto& c = GetParam();
  Module().ProgrammerSwitch = c.programmerSwitch;
  if (c.realMarker) folder_.Folder().CreateRealMarker();
  const auto edition = CreateEdition("Label", "Label_Velmo_M41");
  std::vector<std::string> list;
  edition->FillModelList(list);
  EXPECT_EQ(list, c.expected);
}

// The switch adds the two generation names, and the marker adds one more entry. That entry
// "M41(03)____x,M42" stays a single element even though it contains a comma.
INSTANTIATE_TEST_SUITE_P(
    Cases, VelmoModelListTest,
    ::testing::Values(VelmoCase{false, false, {"M41"}},
                      VelmoCase{true, false, {"M41", "M41(01)", "M41(02)"}},
                      VelmoCase{false, true, {"M41", "M41(03)____x,M42"}},
                      VelmoCase{true, true, {"M41", "M41(01)", "M41(02)", "M41(03)____x,M42"}}));

// Both triggers are active here, yet a non-Velmo edition still lists only its own model.
TEST(Edition, ProgrammerSwitchDoesNotChangeOtherEditions) {
  CatalogFolder folder;
  Module().ProgrammerSwitch = true;
  folder.Folder().CreateRealMarker();
  const auto edition = CreateEdition("Label", "Label_M38");
  std::vector<std::string> list;
  edition->FillModelList(list);
  EXPECT_EQ(list, (std::vector<std::string>{"M38"}));
}

// The whole chain of the start-up: Option.ini, the settings object, the edition factory, the
// store in the edition's folder, the model list and the protocol lists.
TEST(EditionStartUp, SettingsObjectCreatesTheEditionOfOptionIni) {
  // Option.ini selects the edition, and the company and protocol files supply M01. The chain below
  // must merge these with the edition's own models.
  CatalogFolder folder;
  folder.WriteFile("Option.ini", "[Option]\nToolType=Label\nOemCo=Label_Zephal\n");
  folder.WriteFile("CompanyPrinterList_Label.txt", "M01\n");
  folder.WriteFile("ProtocolType.ini", "[Protocol]\nTSPL=,M01,\n");
  CreateGlobalObjects({"tarq-utility"});
  ASSERT_NE(TarqVar(), nullptr);
  // The test reads CurrentEdition and the store path only after this call. The store file must
  // already exist in the edition's folder at that point.
  TarqVar()->SettleEditionAndStore();
  ASSERT_NE(CurrentEdition(), nullptr);
  EXPECT_EQ(CurrentEdition()->EditionTag, "Label_Zephal");
  EXPECT_EQ(TarqVar()->SysPmPath(),
            folder.Folder().AppData() + "ZP10020ZPH/OcUserData/PrtConfig_SysPm.ini");
  EXPECT_TRUE(FileExists(TarqVar()->SysPmPath()));
  // The hook fills an existing vector, so ModelNameList has to be allocated first.
  Module().ModelNameList = std::make_unique<std::vector<std::string>>();
  StartUpHooks().FillModelList();
  EXPECT_EQ(*Module().ModelNameList,
            (std::vector<std::string>{"M01", "Zephal M250", "Zephal M250 BT"}));
  StartUpHooks().ReadProtocolLists();
  // The TSPL list starts with the file's ",M01," and ends with the edition's two models.
  EXPECT_EQ(CurrentProtocolLists().Tspl, ",M01,,,Zephal M250,Zephal M250 BT,");
  // The edition's map answers through the settings object.
  folder.WriteFile("PrinterMap.ini", "[Map]\nM01=M01\n");
  // PrinterMap.ini only maps M01. "Zephal M250" still resolves to "M150" through the edition's map
  // rather than to the second argument.
  EXPECT_EQ(ResolveMapName("Zephal M250", "M30"), "M150");
  // Global objects must be freed before the folder they point into is removed at scope end.
  FreeGlobalObjects();
}

// An unknown OemCo keeps its tag but stores in the TarqUtility fallback folder.
TEST(EditionStartUp, UnknownEditionUsesTheFallbackFolder) {
  CatalogFolder folder;
  folder.WriteFile("Option.ini", "[Option]\nToolType=Label\nOemCo=Label_Nobody\n");
  CreateGlobalObjects({"tarq-utility"});
  TarqVar()->SettleEditionAndStore();
  EXPECT_EQ(CurrentEdition()->EditionTag, "Label_Nobody");
  EXPECT_EQ(TarqVar()->SysPmPath(), folder.Folder().AppData() + "TarqUtility/PrtConfig_SysPm.ini");
  FreeGlobalObjects();
}

}  // namespace
}  // namespace tarq

namespace tarq {
namespace {

// The first show of the main window with the shipped catalog and the Mobile_Bravik edition: the
// model list comes from the edition, and the catalog's mobile lists agree with the built-in ones.
class BravikFirstShow : public ::testing::Test {
 protected:
  // Option.ini is written after the copy, because copy_file overwrites and would otherwise replace
  // it with the shipped one. The prompt is installed before CreateGlobalObjects so any start-up
  // message is recorded.
  void SetUp() override {
    folder_.CopyShippedFiles();
    folder_.WriteFile("Option.ini", "[Option]\nToolType=Mobile\nOemCo=Mobile_Bravik\n");
    prompt_ = std::make_shared<RecordingPrompt>();
    SetPrompt(prompt_);
    CreateGlobalObjects({"tarq-utility"});
  }
  // TearDown runs before the members are destroyed, so the globals are gone before folder_ removes
  // its files.
  void TearDown() override { FreeGlobalObjects(); }

  // Counts only OwnMessage entries. Each comparison adds 1 when true and 0 otherwise.
  int OwnMessages() const {
    int count = 0;
    for (const auto& entry : prompt_->Entries()) count += entry.kind == PromptKind::OwnMessage;
    return count;
  }

  test::CatalogFolder folder_;
  std::shared_ptr<RecordingPrompt> prompt_;
};

// With the shipped catalog unchanged, the first show raises no own message. The ESC list holds
// both the edition's model and the shipped M06.
TEST_F(BravikFirstShow, ConsistentCatalogShowsNoMessage) {
  RunFirstShow();
  EXPECT_EQ(OwnMessages(), 0);
  ASSERT_NE(Module().ModelNameList, nullptr);
  EXPECT_EQ(*Module().ModelNameList, (std::vector<std::string>{"Bravik B2", "Bravik B3"}));
  EXPECT_TRUE(InModelList(CurrentProtocolLists().Esc, "Bravik B2"));
  EXPECT_TRUE(InModelList(CurrentProtocolLists().Esc, "M06"));
}

// Rewrites one ParameterSet entry in the copied catalog. The cache is cleared so RunFirstShow
// reads the changed value. Exactly one own message must follow, and it must contain the given
// text.
TEST_F(BravikFirstShow, ChangedCatalogListIsReported) {
  const std::string path = folder_.Folder().Files() + "PrinterTypeList_Label.ini";
  IniWrite(path, "ParameterSet", "M27_ParameterSetting", ",M27,");
  IniClearCache();
  RunFirstShow();
  ASSERT_EQ(OwnMessages(), 1);
  EXPECT_NE(prompt_->Entries().back().text.find("20191101_104401"), std::string::npos);
}

}  // namespace
}  // namespace tarq
