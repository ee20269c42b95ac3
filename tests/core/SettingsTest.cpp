/*
 * Tests the settings helpers one at a time: reading text lines, splitting text, model-list
 * membership, catalog reads with their rewrite hooks, the system-parameter store, and one model
 * feature answered from a built-in group. Most tests build their own temporary folder. Tests that
 * change a process-wide hook, path or module state set it back before returning, because those
 * globals outlive the test.
 */
#include "core/Settings.h"

#include <gtest/gtest.h>

#include "core/BuiltInGroups.h"
#include "core/GlobalObjects.h"
#include "core/mdlGlobalVar.h"
#include "core/mdlTarqVar.h"
#include "TempProgramFolder.h"

namespace tarq {
namespace {

using test::TempProgramFolder;

// Blank and whitespace-only lines are dropped but kept lines are not trimmed. A missing file gives
// an empty list, and a UTF-16 LE file with a BOM is decoded even without a final line end.
TEST(LoadTextLines, KeepsNonBlankLinesUntrimmed) {
  TempProgramFolder folder;
  const std::string path = folder.Files() + "list.txt";
  TempProgramFolder::Write(path, "  M01 \r\n   \r\n\r\nM02\r\n");
  EXPECT_EQ(LoadTextLines(path), (std::vector<std::string>{"  M01 ", "M02"}));
  EXPECT_TRUE(LoadTextLines(folder.Files() + "missing.txt").empty());
  // A UTF-16 file written by a Windows editor, without a final line end.
  TempProgramFolder::Write(path, EncodeText("中文\r\n\tB", TextEncoding::Utf16LeBom));
  EXPECT_EQ(LoadTextLines(path), (std::vector<std::string>{"中文", "\tB"}));
}

// Splitting text on separator must give exactly pieces.
struct SplitCase {
  const char* text;
  const char* separator;
  std::vector<std::string> pieces;
};

class SplitTextTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTextTest, KeepsEmptyPieces) {
  EXPECT_EQ(SplitText(GetParam().text, GetParam().separator), GetParam().pieces);
}

// Edge cases: a leading or trailing separator gives an empty piece at that end, an empty text
// gives one empty piece, "||" is matched as a whole, and an empty separator leaves the text
// unsplit.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTextTest,
    ::testing::Values(SplitCase{"a,b", ",", {"a", "b"}}, SplitCase{"abc", ",", {"abc"}},
                      SplitCase{"a,,", ",", {"a", "", ""}}, SplitCase{"", ",", {""}},
                      SplitCase{",a", ",", {"", "a"}}, SplitCase{"a||b||", "||", {"a", "b", ""}},
                      SplitCase{"a|b", "", {"a|b"}}));

// InModelList needs a comma on both sides of the name, so a list without a leading comma misses
// its first model. InModelListTail only needs the comma after the name, so it finds that first
// model but also matches the end of a longer name such as XM01.
TEST(ModelLists, MembershipIsACaseSensitiveSubstringTest) {
  EXPECT_TRUE(InModelList(",M01,M02,", "M01"));
  EXPECT_FALSE(InModelList("M01,M02,", "M01"));     // no leading comma: first model missed
  EXPECT_TRUE(InModelListTail("M01,M02,", "M01"));  // but found by the name + "," form
  EXPECT_FALSE(InModelList(",m01,", "M01"));
  EXPECT_FALSE(InModelList(",M010,", "M01"));
  EXPECT_TRUE(InModelListTail(",XM01,", "M01"));    // the tail form also matches inside names
  // An empty name never matches, even in a list holding ",," where the comma-wrapped form of an
  // empty name would appear.
  EXPECT_FALSE(InModelList(",M01,", ""));
  // No model name is in no list, whatever form the list has.
  EXPECT_FALSE(InModelList(",M01,,M02,", ""));
  EXPECT_FALSE(InModelListTail(",M01,", ""));
  // IsBaseNameInList tests Module().PrinterBasName; ResetModuleState at the end undoes these
  // assignments.
  Module().PrinterBasName = "";
  EXPECT_FALSE(IsBaseNameInList(",M01,,"));
  Module().PrinterBasName = "M02";
  EXPECT_TRUE(IsBaseNameInList(",M01,M02,"));
  ResetModuleState();
}

// The language rewrite applies only to the language file, and the catalog rewrite only to the file
// named by Module().PrinterTypeListFile. Option.ini passes through unchanged, both directly and
// through ReadOptionValue. The calls list shows each rewrite ran once and received the raw value.
TEST(ReadCatalog, AppliesLanguageThenCatalogRulesOnlyToTheirFiles) {
  TempProgramFolder folder;
  TempProgramFolder::Write(folder.Files() + "UtilityForLabelLanguage.ini", "[1033]\nK=lang\n");
  TempProgramFolder::Write(folder.Files() + "PrinterTypeList_Label.ini", "[ParameterSet]\nK=,A,\n");
  TempProgramFolder::Write(folder.Files() + "Option.ini", "[Option]\nK=opt\n");
  Module().FilesFolder = folder.Files();
  Module().PrinterTypeListFile = "PrinterTypeList_Label.ini";
  std::vector<std::string> calls;
  SetLanguageFileRewrite([&](const CatalogReadContext& c, std::string value) {
    calls.push_back("language:" + c.fileName + ":" + value);
    return value + "+L";
  });
  SetCatalogFileRewrite([&](const CatalogReadContext& c, std::string value) {
    calls.push_back("catalog:" + c.section + ":" + value);
    return value + "B,";
  });
  EXPECT_EQ(ReadCatalog("UtilityForLabelLanguage.ini", "1033", "K"), "lang+L");
  EXPECT_EQ(ReadCatalog("PrinterTypeList_Label.ini", "ParameterSet", "K"), ",A,B,");
  EXPECT_EQ(ReadCatalog("Option.ini", "Option", "K"), "opt");
  EXPECT_EQ(ReadOptionValue("Option", "K"), "opt");
  EXPECT_EQ(calls, (std::vector<std::string>{"language:UtilityForLabelLanguage.ini:lang",
                                             "catalog:ParameterSet:,A,"}));
  // Clearing both hooks lets later tests read raw values.
  SetLanguageFileRewrite(nullptr);
  SetCatalogFileRewrite(nullptr);
}

// Reading from an absent store creates it as an empty file, and lookups ignore the case of section
// and key names. A store under /proc cannot be created, so the write returns false and the read is
// empty.
TEST(SysParam, ReadAndWriteCreateTheStoreFirst) {
  TempProgramFolder folder;
  const std::string path = folder.AppData() + "store/PrtConfig_SysPm.ini";
  std::filesystem::create_directories(folder.AppData() + "store");
  SetSysParamPath(path);
  EXPECT_EQ(ReadSysParam("SysPm", "ToolLang"), "");
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(TempProgramFolder::Read(path), "");
  ASSERT_TRUE(WriteSysParam("SysPm", "ToolLang", "1033"));
  EXPECT_EQ(ReadSysParam("sysPM", "toollang"), "1033");
  // A store in a folder that cannot exist: writes have no effect, reads are empty.
  SetSysParamPath("/proc/no-such-folder/PrtConfig_SysPm.ini");
  EXPECT_FALSE(WriteSysParam("SysPm", "ToolLang", "1033"));
  EXPECT_EQ(ReadSysParam("SysPm", "ToolLang"), "");
  SetSysParamPath("");
}

// IsModelFeatureOn needs the global objects and a built feature table. The list argument receives
// the group wrapped in commas ("M14,M14 BT" becomes ",M14,M14 BT,"), is emptied for a feature that
// answers false, and may be left out.
TEST(IsModelFeatureOn, AnswersOnlyTheBasicInfoFeatureFromItsBuiltInGroup) {
  TempProgramFolder folder;
  SetBuiltInGroupSource([](std::string_view group) {
    return group == "ReadPrtBasicInfoModels" ? std::string("M14,M14 BT") : std::string();
  });
  CreateGlobalObjects({"tarq-utility"});
  TarqVar()->FtnVar()->Build();
  std::string list;
  Module().PrinterBasName = "M14 BT";
  EXPECT_TRUE(IsModelFeatureOn("FTNNo_ReadPrtBasicInfo_0", &list));
  EXPECT_EQ(list, ",M14,M14 BT,");
  EXPECT_FALSE(IsModelFeatureOn("FTNNo_DfuBin_Visible", &list));
  EXPECT_EQ(list, "");
  Module().PrinterBasName = "M01";
  EXPECT_FALSE(IsModelFeatureOn("FTNNo_ReadPrtBasicInfo_0"));
  // The global objects and the group source are process-wide, so both are released before the test
  // ends.
  FreeGlobalObjects();
  SetBuiltInGroupSource(nullptr);
}

}  // namespace
}  // namespace tarq
