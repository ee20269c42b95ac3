// The reading rule of the catalog, model-list membership, map names and protocol lists.
#include "catalog/CatalogFiles.h"

#include <gtest/gtest.h>

#include "catalog/BuiltInNames.h"
#include "catalog/mdlOemClass.h"
#include "CatalogTestSupport.h"

namespace tarq {
namespace {

using test::CatalogFolder;

class CatalogReading : public ::testing::Test {
 protected:
  CatalogFolder folder_;
};

TEST_F(CatalogReading, BuiltInListIsAppendedToTheListedKeysOnly) {
  folder_.WriteFile("PrinterTypeList_Label.ini",
                    "[ParameterSet]\n"
                    "M14_ParameterSetting=,M14,M14 BT,\n"
                    "M01_ParameterSetting=,M01,\n"
                    "[Other]\n"
                    "M14_ParameterSetting=,X,\n");
  EXPECT_EQ(ReadCatalog("PrinterTypeList_Label.ini", "ParameterSet", "M14_ParameterSetting"),
            ",M14,M14 BT," + ModelGroupText("M14_ParameterSetting"));
  // Key and section names compare without regard to case, as in the file.
  EXPECT_EQ(ReadCatalog("PrinterTypeList_Label.ini", "parameterset", "m14_parametersetting"),
            ",M14,M14 BT," + ModelGroupText("M14_ParameterSetting"));
  // A key without a built-in list, another section: as read.
  EXPECT_EQ(ReadCatalog("PrinterTypeList_Label.ini", "ParameterSet", "M01_ParameterSetting"),
            ",M01,");
  EXPECT_EQ(ReadCatalog("PrinterTypeList_Label.ini", "Other", "M14_ParameterSetting"), ",X,");
  // A built-in model is a member although the file does not name it.
  EXPECT_TRUE(InModelList(
      ReadCatalog("PrinterTypeList_Label.ini", "ParameterSet", "M14_ParameterSetting"), "M41(02)"));
}

TEST_F(CatalogReading, MissingKeyOrFileHoldsOnlyTheBuiltInList) {
  EXPECT_EQ(ReadCatalog("PrinterTypeList_Label.ini", "ParameterSet", "GDS"),
            ModelGroupText("GDS"));
  EXPECT_EQ(ReadCatalog("PrinterTypeList_Label.ini", "ParameterSet", "IPS7"), "");
  folder_.WriteFile("PrinterTypeList_Label.ini", "[ParameterSet]\nIPS7=,M18,\n");
  EXPECT_EQ(ReadCatalog("PrinterTypeList_Label.ini", "ParameterSet", "IPS4"),
            ModelGroupText("IPS4"));
}

TEST_F(CatalogReading, ListWithoutClosingCommaStillSeparatesTheBuiltInList) {
  folder_.WriteFile("PrinterTypeList_Label.ini", "[ParameterSet]\nIPS5=,M04,M13\n");
  const std::string value = ReadCatalog("PrinterTypeList_Label.ini", "ParameterSet", "IPS5");
  EXPECT_EQ(value, ",M04,M13" + ModelGroupText("IPS5"));
  EXPECT_TRUE(InModelList(value, "M13"));
  EXPECT_TRUE(InModelList(value, "M38(02)"));
}

TEST_F(CatalogReading, OtherCatalogFilesAreNotRewritten) {
  folder_.WriteFile("PrinterMap.ini", "[ParameterSet]\nGDS=,A,\n");
  EXPECT_EQ(ReadCatalog("PrinterMap.ini", "ParameterSet", "GDS"), ",A,");
}

TEST(KeysWithBuiltInList, AreTheThirtyEightKeysOfTheCatalog) {
  const auto& keys = KeysWithBuiltInList();
  EXPECT_EQ(keys.size(), 38u);
  EXPECT_EQ(keys.front(), "M13WithBT");
  EXPECT_EQ(keys.back(), "IPS4");
  EXPECT_FALSE(BuiltInListForKey("M01_ParameterSetting").has_value());
  EXPECT_FALSE(BuiltInListForKey("IsbtnSetArabic").has_value());
}

struct MembershipCase {
  const char* list;
  const char* name;
  bool enclosed;
  bool tail;
};

class MembershipTest : public ::testing::TestWithParam<MembershipCase> {};

TEST_P(MembershipTest, BothForms) {
  const auto& c = GetParam();
  EXPECT_EQ(InModelList(c.list, c.name, ModelListForm::Enclosed), c.enclosed);
  EXPECT_EQ(InModelList(c.list, c.name, ModelListForm::Tail), c.tail);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MembershipTest,
    ::testing::Values(
        MembershipCase{",M01,M14 BT,", "M01", true, true},
        MembershipCase{",M01,M14 BT,", "M14 BT", true, true},
        // No leading comma: the first model only matches the tail form.
        MembershipCase{"M01,M14,", "M01", false, true},
        MembershipCase{"M01,M14,", "M14", true, true},
        // No trailing comma: the last model matches neither form.
        MembershipCase{",M01,M14", "M14", false, false},
        // Case-sensitive.
        MembershipCase{",M14 BT,", "m14 bt", false, false},
        // A part of a name is not a member; the tail form accepts a name's ending.
        MembershipCase{",M14 BT,", "BT", false, true},
        MembershipCase{",M14 BT,", "M14", false, false},
        MembershipCase{"", "M01", false, false},
        // No model name is in no list: an empty name once matched every list with an empty
        // entry (and every list at all in the tail form), so a printer without a model took
        // another language's job.
        MembershipCase{",,", "", false, false},
        MembershipCase{",M01,", "", false, false}));

// Map names: file "PrinterMap.ini", an edition with its own map, the alias table, the tool-version
// choice, the fallback.
struct MapCase {
  int mode;  // -1: no edition
  const char* name;
  const char* expected;
};

void PrintTo(const MapCase& c, std::ostream* os) {
  *os << "mode " << c.mode << " '" << c.name << "' -> '" << c.expected << "'";
}
void PrintTo(const MembershipCase& c, std::ostream* os) { *os << c.list << " / " << c.name; }

class ResolveMapNameTest : public ::testing::TestWithParam<MapCase> {
 protected:
  void SetUp() override {
    folder_.WriteFile("PrinterMap.ini",
                      "[Map]\nM01 Plus=M01\nShared=FromFile\nEmpty=\nm14=lower\n");
    edition_.MapLines = {"Shared=FromEdition", "OnlyEdition=M14", "Case=Upper", "NoEquals"};
  }
  CatalogFolder folder_;
  TOemClass edition_;
};

TEST_P(ResolveMapNameTest, Resolves) {
  const auto& c = GetParam();
  edition_.MapMode = c.mode;
  EXPECT_EQ(ResolveMapName(c.name, "M30", c.mode < 0 ? nullptr : &edition_), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ResolveMapNameTest,
    ::testing::Values(
        // Mode 0: the file only; a missing or empty value falls back.
        MapCase{0, "M01 Plus", "M01"}, MapCase{0, "Shared", "FromFile"},
        MapCase{0, "OnlyEdition", "M30"}, MapCase{0, "Empty", "M30"},
        MapCase{0, "M01 Lite", "M30"},  // the alias table is not asked in mode 0
        MapCase{0, "M14", "lower"},     // the file's key names compare without case
        MapCase{-1, "Shared", "FromFile"}, MapCase{-1, "Unknown", "M30"},
        // Mode 1: the edition only, then the aliases; otherwise the name itself.
        MapCase{1, "Shared", "FromEdition"}, MapCase{1, "M01 Plus", "M01 Plus"},
        MapCase{1, "OnlyEdition", "M14"}, MapCase{1, "M01 Lite", "M01"},
        MapCase{1, "M01-S", "M01"}, MapCase{1, "M01(K)", "M01"},
        MapCase{1, "case", "case"},  // the edition's map is case-sensitive
        MapCase{1, "NoEquals", "NoEquals"}, MapCase{1, "", "M30"},
        // Mode 2: the file first, then the edition and the aliases.
        MapCase{2, "Shared", "FromFile"}, MapCase{2, "OnlyEdition", "M14"},
        MapCase{2, "M01 Lite", "M01"}, MapCase{2, "Unknown", "Unknown"},
        MapCase{2, "Empty", "Empty"},
        // Other modes behave as mode 0.
        MapCase{7, "Shared", "FromFile"}, MapCase{7, "OnlyEdition", "M30"}));

TEST(ResolveMapName, FallbackOnlyForLabelAndMobileTools) {
  CatalogFolder folder;
  folder.WriteFile("PrinterMap.ini", "[Map]\nM01=M01\n");
  Module().ToolType = "Mobile";
  EXPECT_EQ(ResolveMapName("Unknown", "M30", nullptr), "M30");
  Module().ToolType = "Other";
  EXPECT_EQ(ResolveMapName("Unknown", "M30", nullptr), "");
  Module().ToolType = "label";
  EXPECT_EQ(ResolveMapName("Unknown", "M30", nullptr), "");
}

TEST(ResolveMapName, MissingMapFileFallsBack) {
  CatalogFolder folder;
  EXPECT_EQ(ResolveMapName("M01", "M30", nullptr), "M30");
}

TEST(ResolveMapName, ToolVersionMapsTheFamilyNameWhenNothingElseFound) {
  CatalogFolder folder;
  folder.WriteFile("PrinterMap.ini", "[Map]\nM14=M14\n");
  CreateFeatureObjects();
  FeatureAssigner()->Prepare("M41");
  FeatureAssigner()->SetToolVersionCode("2");
  TOemClass edition;
  edition.MapMode = 2;
  EXPECT_EQ(ResolveMapName("M41", "M30", &edition), "M41(02)");
  // Found in the edition: no tool-version mapping.
  edition.MapLines = {"M41=M14"};
  EXPECT_EQ(ResolveMapName("M41", "M30", &edition), "M14");
  // Mode 0: the result so far is empty, nothing to map, so the fallback applies.
  edition.MapMode = 0;
  EXPECT_EQ(ResolveMapName("M41", "M30", &edition), "M30");
  // Another family name is not mapped.
  edition.MapMode = 2;
  edition.MapLines.clear();
  EXPECT_EQ(ResolveMapName("M42", "M30", &edition), "M42");
}

TEST(ResolveMapName, CommandLibraryTransformsTheResult) {
  CatalogFolder folder;
  folder.LoadFakeCommandLibrary();
  folder.WriteFile("PrinterMap.ini", "[Map]\nM05 S=M05\nM01=M01\n");
  EXPECT_EQ(ResolveMapName("M05 S", "M30", nullptr), "M05-T");
  EXPECT_EQ(ResolveMapName("M01", "M30", nullptr), "M01");
}

TEST(ResolveMapName, UsesTheEditionOfTheSettingsObjectByDefault) {
  CatalogFolder folder;
  folder.WriteFile("PrinterMap.ini", "[Map]\nM01=M01\n");
  // No settings object: the general rules.
  EXPECT_EQ(ResolveMapName("Zephal M250", "M30"), "M30");
}

class ProtocolListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.WriteFile("ProtocolType.ini",
                      "[Protocol]\nTSPL=,M01,\nESC=,M06,\nCPCL=,M14,\nZPL=,M09,\n");
  }
  CatalogFolder folder_;
};

TEST_F(ProtocolListsTest, FileListsWithoutEdition) {
  const auto lists = ReadProtocolLists(nullptr);
  EXPECT_EQ(lists.Tspl, ",M01,");
  EXPECT_EQ(lists.Esc, ",M06,");
  EXPECT_EQ(lists.Cpcl, ",M14,");
  EXPECT_EQ(lists.Zpl, ",M09,");
}

TEST_F(ProtocolListsTest, EditionReplacesAppendsOrKeeps) {
  TOemClass edition;
  edition.ProtocolTspl = {2, ",Z1,"};
  edition.ProtocolEsc = {3, ",Z2,"};
  edition.ProtocolCpcl = {3, ""};  // appends only ","
  edition.ProtocolZpl = {1, ",ignored,"};
  const auto lists = ReadProtocolLists(&edition);
  EXPECT_EQ(lists.Tspl, ",Z1,");
  EXPECT_EQ(lists.Esc, ",M06,,,Z2,");
  EXPECT_EQ(lists.Cpcl, ",M14,,");
  EXPECT_EQ(lists.Zpl, ",M09,");
  EXPECT_TRUE(InModelList(lists.Esc, "Z2"));
  EXPECT_TRUE(InModelList(lists.Esc, "M06"));
}

TEST_F(ProtocolListsTest, MissingFileGivesOnlyTheEditionsLists) {
  std::filesystem::remove(folder_.Folder().Files() + "ProtocolType.ini");
  IniClearCache();
  TOemClass edition;
  edition.ProtocolTspl = {3, ",Z1,"};
  edition.ProtocolEsc = {2, ",Z2,"};
  const auto lists = ReadProtocolLists(&edition);
  EXPECT_EQ(lists.Tspl, ",,Z1,");
  EXPECT_EQ(lists.Esc, ",Z2,");
  EXPECT_EQ(lists.Cpcl, "");
  EXPECT_EQ(lists.Zpl, "");
}

TEST_F(ProtocolListsTest, StartUpHookKeepsTheLists) {
  StartUpHooks().ReadProtocolLists();
  EXPECT_EQ(CurrentProtocolLists().Cpcl, ",M14,");
}

}  // namespace
}  // namespace tarq
