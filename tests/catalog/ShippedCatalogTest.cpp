// The catalog files we ship, checked against the built-in table and walked model by model.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "catalog/BuiltInNames.h"
#include "catalog/CatalogFiles.h"
#include "catalog/mdlOemClass.h"
#include "CatalogTestSupport.h"
#include "core/IniFile.h"

namespace tarq {
namespace {

using test::CatalogFolder;

// Fixture for checks against the shipped catalog; each test gets its own CatalogFolder, and the
// static helpers below read catalog values, built-in rows and model lists.
class ShippedCatalog : public ::testing::Test {
 protected:
  // Before every test, folder_ receives a copy of the shipped catalog files, so no test sees
  // another test's changes.
  void SetUp() override { folder_.CopyShippedFiles(); }

  // Returns the comma-separated value of a key in the ParameterSet section of
  // PrinterTypeList_Label.ini.
  static std::string List(const std::string& key) {
    return ReadCatalog("PrinterTypeList_Label.ini", "ParameterSet", key);
  }

  // The parameter button's order: list keys (or the extra M22 group) and the form they open.
  struct DispatchRow {
    // Keys are tried in the order given; a key that starts with '@' names a model group rather
    // than a list key (see KeyText).
    std::vector<std::string> keys;
    std::string form;
  };
  // The order of rows matters because FormFor takes the first row whose key lists the model. For
  // example, M04_NoNetParameterSetting is checked before M04_ParameterSetting, so a model in both
  // opens M02_M03 and not M02. The table is a function-local static, built on first use.
  static const std::vector<DispatchRow>& Dispatch() {
    static const std::vector<DispatchRow> rows = {
        {{"M04_NoNetParameterSetting"}, "M02_M03"}, {{"M13_ParameterSetting"}, "M13"},
        {{"M14_ParameterSetting"}, "M14"},          {{"M18_ParameterSetting"}, "M18"},
        {{"M15_ParameterSetting"}, "M15"},          {{"M16_ParameterSetting"}, "M16"},
        {{"M17_ParameterSetting"}, "M17"},          {{"M22_ParameterSetting", "@ExtraModelsForM22Form"}, "M22"},
        {{"M19_ParameterSetting"}, "M19"},          {{"M09_ParameterSetting"}, "M09"},
        {{"M21_ParameterSetting"}, "M21"},          {{"M01_ParameterSetting"}, "M01"},
        {{"M07_ParameterSetting", "M28_ParameterSetting"}, "M07"},
        {{"M06_ParameterSetting"}, "M06"},          {{"M20_ParameterSetting"}, "M20"},
        {{"M04_ParameterSetting"}, "M02"},          {{"M01P_ParameterSetting"}, "M01P"},
        {{"M05_ParameterSetting"}, "M05"},          {{"M08_ParameterSetting"}, "M08"}};
    return rows;
  }
  // Requires a non-empty key. For example, "@ExtraModelsForM22Form" becomes
  // ModelGroupText("ExtraModelsForM22Form"), and "M13_ParameterSetting" becomes
  // List("M13_ParameterSetting").
  static std::string KeyText(const std::string& key) {
    return key.front() == '@' ? ModelGroupText(key.substr(1)) : List(key);
  }
  // The form the parameter button opens for a base name, and the key that chose it.
  static std::pair<std::string, std::string> FormFor(const std::string& model) {
    for (const auto& row : Dispatch()) {
      for (const auto& key : row.keys) {
        // The first match in Dispatch order wins, even if a later row also lists the model.
        if (InModelList(KeyText(key), model)) return {row.form, key};
      }
    }
    // With no list naming the model, the M07 form is used and the key is empty. The M12 case and
    // the edition test rely on this empty key.
    return {"M07", ""};
  }

  // One entry per line of CompanyPrinterList_Label.txt, in file order; other tests compare edition
  // lists against this order.
  static std::vector<std::string> Offered() {
    return LoadTextLines(Module().FilesFolder + "CompanyPrinterList_Label.txt");
  }

  // Only Model and Tagged rows count as model names; the other kinds of built-in rows (such as USB
  // identity codes) are left out.
  static std::set<std::string> KnownModelNames() {
    std::set<std::string> names;
    for (const auto& row : BuiltInNameRows()) {
      if (row.kind == BuiltInNameKind::Model || row.kind == BuiltInNameKind::Tagged) {
        names.insert(row.text);
      }
    }
    return names;
  }

  // Empty pieces are dropped, so the wrapping commas of ",A,B," give just {"A", "B"}, and a value
  // of only commas gives no names.
  static std::vector<std::string> Names(const std::string& list) {
    std::vector<std::string> names;
    for (const auto& piece : SplitText(list, ",")) {
      if (!piece.empty()) names.push_back(piece);
    }
    return names;
  }

  CatalogFolder folder_;
};

// One walk case: a model name, the form FormFor must pick, and the name ResolveMapName must give
// with "M30" as its default.
struct FamilyCase {
  const char* model;
  const char* form;
  const char* mapName;
};

// GoogleTest prints a failing case with this, e.g. "M45 -> M16", instead of raw bytes.
void PrintTo(const FamilyCase& c, std::ostream* os) { *os << c.model << " -> " << c.form; }

class FormFamilyWalk : public ShippedCatalog, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(FormFamilyWalk, ModelOpensItsFormAndHasItsMapName) {
  const auto& c = GetParam();
  // Only the form is compared here; the key that chose it is not.
  EXPECT_EQ(FormFor(c.model).first, c.form);
  // With no edition, the name comes from the catalog; M45 shows that the form (M16) and the map
  // name (M45) can differ.
  EXPECT_EQ(ResolveMapName(c.model, "M30", nullptr), c.mapName);
}

INSTANTIATE_TEST_SUITE_P(
    EveryFormFamily, FormFamilyWalk,
    ::testing::Values(
        FamilyCase{"M03", "M02_M03", "M03"}, FamilyCase{"M13", "M13", "M13"},
        FamilyCase{"M13 BT", "M13", "M13"}, FamilyCase{"M38(02)", "M13", "M13"},
        FamilyCase{"M14", "M14", "M14"}, FamilyCase{"M14 Pro", "M14", "M14"},
        FamilyCase{"M41(01)", "M14", "M14"}, FamilyCase{"M18", "M18", "M18"},
        FamilyCase{"M33(02)", "M18", "M18"}, FamilyCase{"M15", "M15", "M15"},
        FamilyCase{"M35(01)", "M15", "M15"}, FamilyCase{"M16", "M16", "M16"},
        FamilyCase{"M45", "M16", "M45"}, FamilyCase{"M17", "M17", "M17"},
        FamilyCase{"M22", "M22", "M22"}, FamilyCase{"M22 Lite", "M22", "M22"},
        FamilyCase{"M37", "M22", "M22"}, FamilyCase{"M19", "M19", "M19"},
        FamilyCase{"M19 BT", "M19", "M19"}, FamilyCase{"M09", "M09", "M09"},
        FamilyCase{"M09 D", "M09", "M09"}, FamilyCase{"M21", "M21", "M21"},
        FamilyCase{"M01", "M01", "M01"}, FamilyCase{"M01 Plus", "M01", "M01"},
        FamilyCase{"M07", "M07", "M07"}, FamilyCase{"M07 II", "M07", "M07"},
        FamilyCase{"M28", "M07", "M28"}, FamilyCase{"M06", "M06", "M06"},
        FamilyCase{"M20", "M20", "M20"}, FamilyCase{"M04", "M02", "M04"},
        FamilyCase{"M04 Net", "M02", "M04"}, FamilyCase{"M01P", "M01P", "M01P"},
        FamilyCase{"M42(02)", "M01P", "M01P"}, FamilyCase{"M05", "M05", "M05"},
        FamilyCase{"M50", "M05", "M50"}, FamilyCase{"M150", "M05", "M150"},
        FamilyCase{"M08", "M08", "M08"}, FamilyCase{"M08 Z", "M08", "M08"},
        FamilyCase{"M40(03)", "M08", "M08"},
        // In no parameter list: the M07 form.
        FamilyCase{"M12", "M07", "M12"}));

// The candidates are every offered model plus every built-in row text, not only model rows. A key
// passes only if it is the first matching key for at least one candidate, so a key whose models
// are all caught by an earlier row fails.
TEST_F(ShippedCatalog, EveryFormSelectionKeyOpensItsFormForSomeModel) {
  std::vector<std::string> candidates = Offered();
  for (const auto& row : BuiltInNameRows()) candidates.push_back(row.text);
  for (const auto& row : Dispatch()) {
    for (const auto& key : row.keys) {
      bool reached = false;
      for (const auto& model : candidates) {
        // There is no break here: the whole candidate list is scanned even after a hit.
        if (FormFor(model).second == key) reached = true;
      }
      EXPECT_TRUE(reached) << key;
    }
  }
}

// The offered list must be non-empty, or the loop below would prove nothing.
TEST_F(ShippedCatalog, EveryOfferedModelHasAMapNameAndAtMostOneCommandFamily) {
  const auto offered = Offered();
  ASSERT_FALSE(offered.empty());
  const auto lists = ReadProtocolLists(nullptr);
  for (const auto& model : offered) {
    SCOPED_TRACE(model);
    EXPECT_FALSE(ReadCatalog("PrinterMap.ini", "Map", model).empty());
    // The bools add up as 0 or 1 each, giving the number of command family lists that name the
    // model.
    const int families = InModelList(lists.Tspl, model) + InModelList(lists.Esc, model) +
                         InModelList(lists.Cpcl, model) + InModelList(lists.Zpl, model);
    EXPECT_LE(families, 1);
    if (families == 0) {
      // A model with no TSPL, ESC, CPCL or ZPL family passes only if the HaveEPL list names it.
      EXPECT_TRUE(InModelList(List("HaveEPL"), model)) << "no command family";
    }
  }
}

TEST_F(ShippedCatalog, EveryCommandFamilyHasModels) {
  const auto lists = ReadProtocolLists(nullptr);
  for (const std::string* list : {&lists.Tspl, &lists.Esc, &lists.Cpcl, &lists.Zpl}) {
    // Names drops empty pieces, so a family list holding only commas fails here.
    EXPECT_FALSE(Names(*list).empty());
  }
  EXPECT_FALSE(Names(List("HaveEPL")).empty());
  // Every feature family's names speak TSPL, so detection finds them without the fallback.
  for (const auto& name : ModelGroupMembers("IdentityCheckModels")) {
    EXPECT_TRUE(InModelList(lists.Tspl, name)) << name;
  }
}

// Checks three sources against the built-in model names: the offered list, every value in every
// section of the two list files, and both sides of each PrinterMap Map entry.
TEST_F(ShippedCatalog, EveryNameInTheFilesIsAModelOfTheProductLine) {
  const auto known = KnownModelNames();
  const std::string files = Module().FilesFolder;
  for (const auto& model : Offered()) EXPECT_EQ(known.count(model), 1u) << model;
  for (const char* file : {"PrinterTypeList_Label.ini", "ProtocolType.ini"}) {
    for (const auto& section : IniLoad(files + file).SectionNames()) {
      // IniLoad reads the file again for each section; the outer call only supplies the section
      // names.
      for (const auto& [key, value] : IniLoad(files + file).SectionEntries(section)) {
        SCOPED_TRACE(std::string(file) + " " + key);
        // The size check comes first so that front() and back() below are defined. An ASSERT
        // failure ends the whole test, not just this key.
        ASSERT_GE(value.size(), 2u);
        EXPECT_EQ(value.front(), ',');
        EXPECT_EQ(value.back(), ',');
        const auto names = Names(value);
        // A set built from the names is smaller than the vector when a name repeats, so this
        // catches duplicates within one value.
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
        for (const auto& name : names) EXPECT_EQ(known.count(name), 1u) << name;
      }
    }
  }
  for (const auto& [key, value] : IniLoad(files + "PrinterMap.ini").SectionEntries("Map")) {
    EXPECT_EQ(known.count(key), 1u) << key;
    EXPECT_EQ(known.count(value), 1u) << value;
  }
}

// Compares every ordered pair of known names; only a longer b can end with a. For example,
// "M150".compare(1, 3, "M50") compares "150" with "M50", so that pair passes.
TEST_F(ShippedCatalog, NoModelNameEndsWithAnotherSoTailKeysNeverConfuseThem) {
  const auto known = KnownModelNames();
  for (const auto& a : known) {
    for (const auto& b : known) {
      if (a != b && b.size() > a.size()) {
        EXPECT_NE(b.compare(b.size() - a.size(), a.size(), a), 0) << b << " ends with " << a;
      }
    }
  }
}

// Each of the four lists must equal the text of the same-named built-in group.
TEST_F(ShippedCatalog, MobileListsEqualTheBuiltInListsSoTheStartUpCheckStaysQuiet) {
  for (const char* key :
       {"IsbtnSetArabic", "IsbtnDownloadImages", "M26_ParameterSetting", "M27_ParameterSetting"}) {
    EXPECT_EQ(List(key), BuiltInGroupText(key)) << key;
  }
}

TEST_F(ShippedCatalog, EveryEditionModelOpensAFormAndGetsTheEditionsMapName) {
  for (const auto& row : EditionRows()) {
    // The edition is created before the Mobile check, so mobile editions are built but not walked.
    const auto edition = CreateEdition(row.toolType, row.tag);
    if (std::string(row.toolType) == "Mobile") continue;  // the mobile forms are not ours
    for (const auto& model : edition->OwnModelList) {
      SCOPED_TRACE(std::string(row.tag) + " " + model);
      // A non-empty key means a parameter list chose the form, not the M07 fallback.
      EXPECT_NE(FormFor(model).second, "");
      const std::string mapName = ResolveMapName(model, "M30", edition.get());
      // "M30" here would mean the default was returned instead of a resolved map name.
      EXPECT_NE(mapName, "M30");
      const NameAnswer own = edition->MapName(model);
      // The edition's own name must win only where PrinterMap.ini has no entry for the model.
      if (own.found && ReadCatalog("PrinterMap.ini", "Map", model).empty()) {
        EXPECT_EQ(mapName, own.name);
      }
    }
  }
}

TEST_F(ShippedCatalog, EveryEditionOffersItsModelsWithOneCommandFamilyEach) {
  for (const auto& row : EditionRows()) {
    SCOPED_TRACE(row.tag);
    const auto edition = CreateEdition(row.toolType, row.tag);
    std::vector<std::string> offered;
    edition->FillModelList(offered);
    ASSERT_FALSE(offered.empty());
    for (const auto& own : edition->OwnModelList) {
      // Each model the edition owns must appear in the list it fills.
      EXPECT_NE(std::find(offered.begin(), offered.end(), own), offered.end()) << own;
    }
    // In mode 1 the filled list must equal the edition's own list exactly, in the same order.
    if (edition->ModelListMode == 1) {
      EXPECT_EQ(offered, edition->OwnModelList);
    }
    const auto lists = ReadProtocolLists(edition.get());
    for (const auto& model : edition->OwnModelList) {
      const int families = InModelList(lists.Tspl, model) + InModelList(lists.Esc, model) +
                           InModelList(lists.Cpcl, model) + InModelList(lists.Zpl, model);
      // A model can be in at most one family; except for the neutral edition, exactly one is
      // required.
      EXPECT_LE(families, 1) << model;
      // The neutral edition names no family for its models: the printer is asked instead.
      if (std::string(row.tag) != "Label_Neutral_OfAllA") {
        EXPECT_EQ(families, 1) << model;
      }
    }
  }
}

// Reads ToolType and OemCo from the Option section and builds the edition from them. It must not
// be a TOemRowEdition, and its filled list must equal the offered file line for line.
TEST_F(ShippedCatalog, OptionFileSelectsTheGeneralLabelEdition) {
  EXPECT_EQ(ReadOptionValue("Option", "ToolType"), "Label");
  EXPECT_EQ(ReadOptionValue("Option", "OemCo"), "");
  const auto edition = CreateEdition(ReadOptionValue("Option", "ToolType"),
                                     ReadOptionValue("Option", "OemCo"));
  EXPECT_EQ(dynamic_cast<TOemRowEdition*>(edition.get()), nullptr);
  std::vector<std::string> list;
  edition->FillModelList(list);
  EXPECT_EQ(list, Offered());
}

TEST_F(ShippedCatalog, BuiltInAppendsReachTheGenerationModels) {
  // List reads the file value; these checks require that the listed generation models and their
  // base models are found in it.
  EXPECT_TRUE(InModelList(List("M14_ParameterSetting"), "M41(03)"));
  EXPECT_TRUE(InModelList(List("M14_ParameterSetting"), "M14"));
  // IPS5 is checked with InModelListTail rather than InModelList.
  EXPECT_TRUE(InModelListTail(List("IPS5"), "M38(02)"));
  EXPECT_TRUE(InModelList(List("GDS"), "M40(01)"));
  EXPECT_TRUE(InModelList(List("GDS"), "M08"));
}

}  // namespace
}  // namespace tarq
