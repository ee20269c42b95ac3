/*
 * Builds and holds the single feature object of the selected printer, and answers identity,
 * generation and tool-version questions from its fields. CreateFeatureObject picks a family class
 * by exact listed name, clears every field, and runs four virtual slots that fill the generation
 * names, identity rules, display identities and second-level rules. TASetFtnA::Prepare then sets
 * the switches from the built-in groups, and SetNames stores the selection's names and runs the
 * fifth slot. The object sits in a file-scope pointer that is replaced on each selection. The last
 * matched identity code is kept separately, under a mutex.
 */
#include "catalog/mdlFtnA_Base.h"

#include <mutex>

#include "catalog/BuiltInNames.h"
#include "core/Roles.h"
#include "core/Settings.h"

namespace tarq {

namespace {

// Guards only gCurrentIdentityCode.
std::mutex gIdentityMutex;
std::string gCurrentIdentityCode;
std::unique_ptr<TFtnABase> gCurrent;
std::unique_ptr<TASetFtnA> gAssigner;

// "X" becomes ",X,", the enclosed list form. An empty name stays empty rather than ",,".
std::string Enclosed(const std::string& name) { return name.empty() ? "" : "," + name + ","; }

// An empty listed name is never in a group; the group text is not consulted.
bool InGroup(std::string_view group, const std::string& name) {
  return !name.empty() && InModelList(ModelGroupText(group), name);
}

// A nonzero flag makes the rule apply to every listed name, whatever the list holds.
bool RuleApplies(std::uint8_t toAll, const std::string& list, const std::string& listedName) {
  return toAll != 0 || InModelList(list, listedName);
}

// A missing or empty language text falls back to the shipped default.
std::string TextOr(const char* key, const char* fallback) {
  std::string text = LookupText(key);
  return text.empty() ? std::string(fallback) : text;
}

// Only the first "[{0}]" is replaced, brackets included. For example, "X[{0}]" with "V1.04.XX"
// gives "XV1.04.XX". A template without the marker is returned unchanged.
std::string FillTemplate(const std::string& templ, const std::string& value) {
  std::string out = templ;
  const std::string marker = "[{0}]";
  const auto pos = out.find(marker);
  if (pos != std::string::npos) out.replace(pos, marker.size(), value);
  return out;
}

}  // namespace

// A predicate with an empty code, as left by ClearFields, never matches.
bool IdentityPredicate::operator()(std::string_view identityText) const {
  return IdentityContains(identityText, Code);
}

// Must run before the slots, because most families fill only some fields; the two-slot families,
// for instance, leave display identities and second-level rules empty.
void TFtnABase::ClearFields() {
  CodeA.clear(); CodeB.clear(); CodeC.clear();
  GenName1.clear(); GenName2.clear(); GenName3.clear(); FamilyName.clear();
  Rule1ResultName.clear(); Rule1List.clear(); Rule1AppliesToAll = 0; Rule1Predicate = {};
  Rule1BaseName.clear(); Rule1Code.clear();
  Rule2List.clear(); Rule2AppliesToAll = 0; Rule2Predicate = {}; Rule2BaseName.clear();
  Rule2Code.clear(); Rule3Predicate = {};
  DisplayList.clear(); DisplayFirstCode.clear(); DisplaySecondCode.clear();
  SecondListA.clear(); SecondPredicateA = {}; SecondResultA.clear();
  SecondListB.clear(); SecondPredicateB = {}; SecondResultB.clear();
  Gen1BaseName.clear(); Gen2BaseName.clear();
  SwGenerationMap = SwGeneration2 = SwDebugEntry = SwReserved = 0;
  SwGen1LabelV104 = SwGen2LabelV2 = SwGen2LabelV4 = 0;
  ListedName.clear(); BaseName.clear(); SecondListedName.clear();
  CommandTestOverride = 0;
  FrontLearnOverride = 0;
  Initialised = 1;
}

void TFtnABase::SetSwitches(const std::string& listedName) {
  SwGenerationMap = InGroup("FtnGenerationMapModels", listedName);
  SwGeneration2 = InGroup("FtnGeneration2Models", listedName);
  // The debug entry also needs IsDebugMode().
  SwDebugEntry = InGroup("FtnDebugEntryModels", listedName) && IsDebugMode();
  SwReserved = InGroup("FtnReservedSwitchModels", listedName);
  SwGen1LabelV104 = InGroup("FtnGen1LabelModels", listedName);
  SwGen2LabelV2 = InGroup("FtnGen2LabelV2Models", listedName);
  SwGen2LabelV4 = InGroup("FtnGen2LabelV4Models", listedName);
}

NameAnswer TFtnABase::BaseNameForGeneration(const std::string& listedName,
                                            const std::string& code) const {
  // Code "1" needs a Gen1 base name, and code "2" also needs SwGeneration2. Any other code, such
  // as the default "0", gives no answer.
  if (SwGenerationMap == 0) return {};
  if (code == "1" && !Gen1BaseName.empty()) return {true, Gen1BaseName};
  if (code == "2" && SwGeneration2 != 0 && !Gen2BaseName.empty()) return {true, Gen2BaseName};
  return {};
}

std::string TFtnABase::GenerationCode() const {
  // Compared against GenName1 first, so "1" wins if both names are equal. An empty BaseName gives
  // "0".
  if (!BaseName.empty() && BaseName == GenName1) return "1";
  if (!BaseName.empty() && BaseName == GenName2) return "2";
  return "0";
}

IdentityMatch TFtnABase::MatchIdentity(const std::string& listedName,
                                       std::string_view identityText, bool lastDevice) const {
  IdentityMatch match;
  // Worked trace for family F: Rule1List is ",F,". An identity holding code B but not A fails rule
  // 1, so rule 2 is tried and gives GenName2 with CodeB. If rule 1's list applies but rule 2's
  // does not, nothing matches here.
  if (RuleApplies(Rule1AppliesToAll, Rule1List, listedName) && Rule1Predicate(identityText)) {
    match = {true, Rule1BaseName, Rule1Code};
  } else if (RuleApplies(Rule2AppliesToAll, Rule2List, listedName)) {
    if (Rule2Predicate(identityText)) {
      match = {true, Rule2BaseName, Rule2Code};
    } else if (Rule3Predicate(identityText)) {
      match = {true, GenName3, CodeC};
    }
  }
  // On the last device, the family's exact own name falls back to rule 1's result even though no
  // code was seen.
  if (!match.found && lastDevice && !FamilyName.empty() && listedName == FamilyName &&
      !Rule1ResultName.empty()) {
    match = {true, Rule1ResultName, Rule1Code};
  }
  // The shared code changes only on a match; otherwise the previous code stays.
  if (match.found) SetCurrentIdentityCode(match.identityCode);
  return match;
}

NameAnswer TFtnABase::MatchSecondLevel(const std::string& listedName,
                                       std::string_view identityText) const {
  // List A is tried first. A name in both lists whose identity satisfies both predicates gets
  // result A.
  if (InModelList(SecondListA, listedName) && SecondPredicateA(identityText)) {
    return {true, SecondResultA};
  }
  if (InModelList(SecondListB, listedName) && SecondPredicateB(identityText)) {
    return {true, SecondResultB};
  }
  return {};
}

std::string TFtnABase::DisplayIdentities(const std::string& listedName) const {
  if (!InModelList(DisplayList, listedName)) return {};
  // For example, "A,B". An unlisted name gives an empty string.
  return DisplayFirstCode + "," + DisplaySecondCode;
}

std::vector<GenerationEntry> TFtnABase::GenerationEntries() const {
  const std::string templ = TextOr(kGenerationTemplateKey, kGenerationTemplateDefault);
  std::vector<GenerationEntry> entries;
  // Entries "0" (empty display) and "1" are always present.
  entries.push_back({"0", "", ""});
  const std::string gen1 = FillTemplate(templ, "V1.04.XX");
  // With SwGen1LabelV104 and template "X[{0}]", the display is "1(XV1.04.XX)" and the hint
  // "XV1.04.XX". Without the switch, the display is just "1".
  entries.push_back({"1", SwGen1LabelV104 ? "1(" + gen1 + ")" : "1", gen1});
  if (SwGeneration2 != 0) {
    // V4 is chosen only when the V4 switch is set without V2; both switches set gives V2.
    const std::string line = SwGen2LabelV4 && !SwGen2LabelV2 ? "V4.XX.XX" : "V2.XX.XX";
    const std::string gen2 = FillTemplate(templ, line);
    const bool longForm = SwGen2LabelV2 != 0 || SwGen2LabelV4 != 0;
    entries.push_back({"2", longForm ? "2(" + gen2 + ")" : "2", gen2});
  }
  if (SwDebugEntry != 0) {
    const std::string word = TextOr(kDebugGenerationKey, kDebugGenerationDefault);
    entries.push_back({"99", "99(" + word + ")", word});
  }
  return entries;
}

void TFtnABase::FillGenerationEntries(std::vector<std::string>& list,
                                      TObj_Ult_PrtVerOfToolMg& manager) const {
  // Appends to the list and manager without clearing them, so a second call adds duplicates.
  for (auto& entry : GenerationEntries()) {
    list.push_back(entry.code + "=" + entry.display);
    manager.Add(std::make_unique<TObj_Ult_PrtVerOfToolA>(entry.code, entry.display, entry.hint));
  }
}

NameAnswer TFtnABase::DisplayForCode(const std::string& code) const {
  // Rebuilds the entries on each call. Code "0" is found with an empty display.
  for (auto& entry : GenerationEntries()) {
    if (entry.code == code) return {true, entry.display};
  }
  return {};
}

// The generation names also serve as the base names for the tool-version mapping.
void TFtnABase::UseTwoGenerations(const std::string& family, const std::string& gen1,
                                  const std::string& gen2) {
  FamilyName = family;
  GenName1 = gen1;
  GenName2 = gen2;
  Gen1BaseName = gen1;
  Gen2BaseName = gen2;
}

// Must follow UseTwoGenerations, since it copies FamilyName, GenName1 and GenName2. CodeC is read
// here too, so families with a third code set it beforehand; otherwise predicate 3 never matches.
void TFtnABase::UseIdentityRules(const std::string& codeA, const std::string& codeB) {
  CodeA = codeA;
  CodeB = codeB;
  Rule1ResultName = GenName1;
  Rule1List = Enclosed(FamilyName);
  Rule1Predicate = {CodeA};
  Rule1BaseName = GenName1;
  Rule1Code = CodeA;
  Rule2List = Enclosed(FamilyName);
  Rule2Predicate = {CodeB};
  Rule2BaseName = GenName2;
  Rule2Code = CodeB;
  Rule3Predicate = {CodeC};
}

// M42: three generations, display identities and second-level rules.
void TFtnA_M42::SetGenerationNames() {
  UseTwoGenerations(BN_M42(), BN_M42_G1(), BN_M42_G2());
  GenName3 = BN_M42_G3();
}
void TFtnA_M42::SetIdentityRules() {
  // Set before UseIdentityRules, which copies CodeC into Rule3Predicate.
  CodeC = BN_Usb_M42_C();
  UseIdentityRules(BN_Usb_M42_A(), BN_Usb_M42_B());
}
void TFtnA_M42::SetDisplayIdentities() {
  DisplayList = Enclosed(BN_M42());
  DisplayFirstCode = BN_Usb_M42_A();
  DisplaySecondCode = BN_Usb_M42_B();
}
void TFtnA_M42::SetSecondRules() {
  SecondListA = Enclosed(BN_M42());
  SecondPredicateA = {BN_Usb_M42_A()};
  SecondResultA = BN_M42_G1();
  SecondListB = Enclosed(BN_M42());
  SecondPredicateB = {BN_Usb_M42_B()};
  SecondResultB = BN_M42_G2();
}

// M41: like M42; its first rule applies to every listed name.
void TFtnA_TheM41::SetGenerationNames() {
  UseTwoGenerations(BN_M41(), BN_M41_G1(), BN_M41_G2());
  GenName3 = BN_M41_G3();
}
void TFtnA_TheM41::SetIdentityRules() {
  CodeC = BN_Usb_M41_C();
  UseIdentityRules(BN_Usb_M41_A(), BN_Usb_M41_B());
  // Set after UseIdentityRules, which leaves the flag alone; ClearFields zeroes it for every new
  // object.
  Rule1AppliesToAll = 1;
}
void TFtnA_TheM41::SetDisplayIdentities() {
  DisplayList = Enclosed(BN_M41());
  DisplayFirstCode = BN_Usb_M41_A();
  DisplaySecondCode = BN_Usb_M41_B();
}
void TFtnA_TheM41::SetSecondRules() {
  SecondListA = Enclosed(BN_M41());
  SecondPredicateA = {BN_Usb_M41_A()};
  SecondResultA = BN_M41_G1();
  SecondListB = Enclosed(BN_M41());
  // Unlike M42, list B checks code C and gives the third generation.
  SecondPredicateB = {BN_Usb_M41_C()};
  SecondResultB = BN_M41_G3();
}

// M40: generation names only.
void TFtnA_TheM40::SetGenerationNames() {
  // M40 sets no identity rules. Its empty predicates and empty Rule1ResultName mean MatchIdentity
  // never matches.
  UseTwoGenerations(BN_M40(), BN_M40_G1(), BN_M40_G2());
  GenName3 = BN_M40_G3();
}

// Defines only slots 0 and 1; the other slots keep the base class's empty bodies.
#define TARQ_TWO_SLOT_FAMILY_IMPL(Class, Fam)                                   \
  void Class::SetGenerationNames() {                                            \
    UseTwoGenerations(BN_##Fam(), BN_##Fam##_G1(), BN_##Fam##_G2());            \
  }                                                                             \
  void Class::SetIdentityRules() { UseIdentityRules(BN_Usb_##Fam##_A(), BN_Usb_##Fam##_B()); }
TARQ_TWO_SLOT_FAMILY_IMPL(TFtnA_TheM39, M39)
TARQ_TWO_SLOT_FAMILY_IMPL(TFtnA_TheM34, M34)
TARQ_TWO_SLOT_FAMILY_IMPL(TFtnA_TheM35, M35)
TARQ_TWO_SLOT_FAMILY_IMPL(TFtnA_TheM37, M37)
TARQ_TWO_SLOT_FAMILY_IMPL(TFtnA_TheM36, M36)
TARQ_TWO_SLOT_FAMILY_IMPL(TFtnA_TheM33, M33)
TARQ_TWO_SLOT_FAMILY_IMPL(TFtnA_TheM32, M32)
TARQ_TWO_SLOT_FAMILY_IMPL(TFtnA_TheM31, M31)
TARQ_TWO_SLOT_FAMILY_IMPL(TFtnA_TheM38, M38)
#undef TARQ_TWO_SLOT_FAMILY_IMPL

void TFtnA_TheM38::ApplyListedName(const std::string& listedName) {
  // Reads BaseName, which SetNames stores just before calling this. Generation 2 hides the command
  // test, and generation 1 shows front learning.
  const std::string code = GenerationCode();
  CommandTestOverride = code == "2" ? 2 : 0;
  FrontLearnOverride = code == "1" ? 1 : 0;
}

std::unique_ptr<TFtnABase> CreateFeatureObject(const std::string& listedName) {
  std::unique_ptr<TFtnABase> object;
  // Exact comparisons; the first equal name decides the class.
  if (listedName == BN_M42()) object = std::make_unique<TFtnA_M42>();
  else if (listedName == BN_M41()) object = std::make_unique<TFtnA_TheM41>();
  else if (listedName == BN_M40()) object = std::make_unique<TFtnA_TheM40>();
  else if (listedName == BN_M39()) object = std::make_unique<TFtnA_TheM39>();
  else if (listedName == BN_M34()) object = std::make_unique<TFtnA_TheM34>();
  else if (listedName == BN_M38()) object = std::make_unique<TFtnA_TheM38>();
  else if (listedName == BN_M35()) object = std::make_unique<TFtnA_TheM35>();
  else if (listedName == BN_M37()) object = std::make_unique<TFtnA_TheM37>();
  else if (listedName == BN_M36()) object = std::make_unique<TFtnA_TheM36>();
  else if (listedName == BN_M33()) object = std::make_unique<TFtnA_TheM33>();
  else if (listedName == BN_M32()) object = std::make_unique<TFtnA_TheM32>();
  else if (listedName == BN_M31()) object = std::make_unique<TFtnA_TheM31>();
  else object = std::make_unique<TFtnABase>();
  // Slot 4 is not run here; it runs from TASetFtnA::SetNames.
  object->ClearFields();
  object->SetGenerationNames();
  object->SetIdentityRules();
  object->SetDisplayIdentities();
  object->SetSecondRules();
  return object;
}

void SelectFeatureObject(const std::string& listedName) {
  // The old object is destroyed before the new one is built.
  gCurrent.reset();
  gCurrent = CreateFeatureObject(listedName);
}

TFtnABase* CurrentFeatureObject() { return gCurrent.get(); }

std::string CurrentIdentityCode() {
  std::lock_guard lock(gIdentityMutex);
  // Returns a copy, so the caller holds no reference into the shared string.
  return gCurrentIdentityCode;
}

void SetCurrentIdentityCode(std::string code) {
  std::lock_guard lock(gIdentityMutex);
  gCurrentIdentityCode = std::move(code);
}

TFtnABase& TASetFtnA::Prepare(const std::string& listedName) {
  // Each call replaces the object, losing any names set earlier. The returned reference lasts
  // until the next selection.
  SelectFeatureObject(listedName);
  gCurrent->SetSwitches(listedName);
  return *gCurrent;
}

void TASetFtnA::SetNames(const std::string& listedName, const std::string& baseName,
                         const std::string& secondListedName) {
  // Prepares only when no object exists. Because start-up creates a base object, Prepare must be
  // called first for the names to reach the right family.
  if (!gCurrent) Prepare(listedName);
  gCurrent->ListedName = listedName;
  gCurrent->BaseName = baseName;
  gCurrent->SecondListedName = secondListedName;
  gCurrent->ApplyListedName(listedName);
}

std::optional<std::string> TASetFtnA::MapByToolVersion(const std::string& name) const {
  // Only the family's exact own name is mapped, using the stored choice. For example, code "1"
  // gives Gen1BaseName.
  if (!gCurrent || name.empty() || name != gCurrent->FamilyName) return std::nullopt;
  const NameAnswer answer = gCurrent->BaseNameForGeneration(name, toolVersionCode_);
  if (!answer.found) return std::nullopt;
  return answer.name;
}

void TASetFtnA::FillToolVersions(const std::string& listedName, std::vector<std::string>& list,
                                 TObj_Ult_PrtVerOfToolMg& manager) {
  // Re-selects the object of this listed name before filling, replacing the current one.
  Prepare(listedName).FillGenerationEntries(list, manager);
}

void CreateFeatureObjects() {
  // The base object has empty slots, so ClearFields alone leaves it fully initialised.
  gCurrent = std::make_unique<TFtnABase>();
  gCurrent->ClearFields();
  gAssigner = std::make_unique<TASetFtnA>();
}

void FreeFeatureObjects() {
  // Afterwards FeatureAssigner() returns null, so ResolveMapName skips its tool-version step.
  gAssigner.reset();
  gCurrent.reset();
}

TASetFtnA* FeatureAssigner() { return gAssigner.get(); }

}  // namespace tarq
