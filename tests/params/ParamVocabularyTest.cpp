// Code page, character set and word tables, the list fillers, selection by text, the speed list
// and the paper width across catalog and group memberships.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>

#include "BlockTestSupport.h"
#include "core/BuiltInGroups.h"
#include "core/IniFile.h"
#include "core/mdlGlobalVar.h"
#include "params/BlockField.h"
#include "params/ParamVocabulary.h"
#include "ProcessSettingsScope.h"
#include "TempProgramFolder.h"

namespace tarq {
namespace {

// A model context over in-memory catalog lists and groups.
ModelContext Context(std::string baseName, std::map<std::string, std::string> catalog,
                     std::map<std::string, std::string> groups = {}, bool debug = false) {
  // Builds the context the vocabulary functions take, so a case sets its catalog lists and
  // built-in groups directly instead of reading files.
  ModelContext context;
  context.baseName = std::move(baseName);
  // The lambdas hold their own copies of the maps, so the context outlives the caller's maps; a
  // key not in the map reads as an empty string.
  context.catalog = [catalog](std::string_view key) {
    auto it = catalog.find(std::string(key));
    return it == catalog.end() ? std::string() : it->second;
  };
  context.group = [groups](std::string_view key) {
    auto it = groups.find(std::string(key));
    return it == groups.end() ? std::string() : it->second;
  };
  context.debugMode = debug;
  return context;
}

// Decimal texts from `from` through `to`, both included: Numbers(2, 4) is {"2", "3", "4"}, the
// shape of the speed and number lists expected below.
std::vector<std::string> Numbers(int from, int to) {
  std::vector<std::string> list;
  for (int i = from; i <= to; ++i) list.push_back(std::to_string(i));
  return list;
}

// Both lookups match whole text, so "wpc775" and "033" miss, and a miss gives "0" in either
// direction. "0" names Default although PC437(USA:Standard Europe) also has number 0, so the name
// lookup takes the row that comes first in the table.
TEST(CodePageTableTest, LookupsFollowTableOrderAndExactText) {
  EXPECT_EQ(CodePageNumber("PC437(USA:Standard Europe)"), "0");
  EXPECT_EQ(CodePageName("0"), "Default");
  EXPECT_EQ(CodePageName("33"), "WPC775");
  EXPECT_EQ(CodePageName("67"), "CP790");
  EXPECT_EQ(CodePageNumber("PC775"), "33");
  EXPECT_EQ(CodePageNumber("ABICOMP"), "67");
  EXPECT_EQ(CodePageNumber("VISCII"), "69");
  EXPECT_EQ(CodePageNumber("wpc775"), "0");  // letter case counts
  EXPECT_EQ(CodePageNumber("No such page"), "0");
  EXPECT_EQ(CodePageName("999"), "0");
  EXPECT_EQ(CodePageName("033"), "0");  // the number text must match exactly
}

// The table has four more rows than the default list has items; the list ends at ABICOMP, the
// table at PC775.
TEST(CodePageTableTest, ListAndTableHaveTheStatedSizesAndEnds) {
  EXPECT_EQ(DefaultCodePageList().size(), 46u);
  EXPECT_EQ(DefaultCodePageList().front(), "Default");
  EXPECT_EQ(DefaultCodePageList().back(), "ABICOMP");
  EXPECT_EQ(CodePageTable().size(), 50u);
  EXPECT_EQ(CodePageTable().back().name, "PC775");
  EXPECT_EQ(InternationalCharSetList().size(), 16u);
  EXPECT_EQ(InternationalCharSetList()[14], "Slovenia/Croatia");
}

// Every item of the default list has a table row, and writing an item then reading the number
// back selects an item with the same number (the same item unless it shares its number).
TEST(CodePageTableTest, EveryListItemSurvivesTheBlock) {
  // The CodePage encoding stores the chosen item's code-page number, not its index, so items
  // sharing a number read back as one of them.
  BlockField field;
  field.offset = 55;
  field.encoding = FieldEncoding::CodePage;
  const auto& items = DefaultCodePageList();
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(items[i]);
    const bool inTable = std::any_of(CodePageTable().begin(), CodePageTable().end(),
                                     [&](const CodePageRow& row) { return row.name == items[i]; });
    EXPECT_TRUE(inTable);
    ParamBlock block = test::PatternBlock();
    ASSERT_TRUE(EncodeField(field, block, FieldValue::Item(static_cast<int>(i)), items));
    const int back = DecodeField(field, block, items).index;
    // Compares numbers, since decoding returns a single item for a number.
    EXPECT_EQ(CodePageNumber(items[back]), CodePageNumber(items[i]));
    // This item has number 0, which reads back as another item with that number; the rest must
    // come back at their own index.
    if (items[i] != "PC437(USA:Standard Europe)") {
      EXPECT_EQ(back, static_cast<int>(i));
    }
  }
}

// Fillers replace the items instead of appending: the 46 default items become 47 TSC ones, then 21
// ZPL ones, and the selection goes from -1 to 0.
TEST(CodePageTableTest, FillersReplaceTheItemsAndSelectTheFirst) {
  ComboItems combo{{"old"}, -1};
  FillDefaultCodePages(combo);
  EXPECT_EQ(combo.items, DefaultCodePageList());
  EXPECT_EQ(combo.selected, 0);
  FillTscCodePages(combo);
  EXPECT_EQ(combo.items.size(), 47u);
  EXPECT_EQ(combo.items.back(), "Japanese Shift-JIS(932)");
  FillZplCodePages(combo);
  EXPECT_EQ(combo.items.size(), 21u);
  FillEplCodePages(combo);
  EXPECT_EQ(combo.items.size(), 29u);
  EXPECT_EQ(combo.selected, 0);
}

// A reply case: the list function to fill from, the code the printer replies with, and the item
// text expected to end up selected.
struct CodeCase {
  std::string name;
  const std::vector<std::string>& (*list)();
  std::string reply;
  std::string selected;
};
// Prints the case name in failure messages instead of the struct's raw bytes.
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class SelectCodePageTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(SelectCodePageTest, SelectsByTheCodeInTheLastParentheses) {
  // Starts at item 5 so the miss cases show where the selection moves.
  ComboItems combo{GetParam().list(), 5};
  SelectCodePageByCode(combo, GetParam().reply);
  ASSERT_NE(combo.SelectedText(), nullptr);
  EXPECT_EQ(*combo.SelectedText(), GetParam().selected);
}

// The code is the text in the last parentheses, so "852" finds the Latin 2 item despite its
// earlier parentheses. Item codes are lowered and the reply is not, so "bri" matches British(BRI)
// and "BRI" misses. A shared 1251 picks the first item carrying it; a miss or an empty reply lands
// on USA(USA).
INSTANTIATE_TEST_SUITE_P(
    Replies, SelectCodePageTest,
    ::testing::Values(CodeCase{"EplLastParentheses", EplCodePageList, "852", "Latin 2 (Cyrillic II/Slavic)(852)"},
                      CodeCase{"UpperCaseReplyMatchesNothing", EplCodePageList, "BRI", "USA(USA)"},
                      CodeCase{"LowerCaseReply", EplCodePageList, "bri", "British(BRI)"},
                      CodeCase{"TscIsoCode", TscCodePageList, "8859-15", "Latin9(8859-15)"},
                      CodeCase{"FirstOfSharedCodes", TscCodePageList, "1251", "Cyrillic(1251)"},
                      CodeCase{"ZplUnknown", ZplCodePageList, "437", "USA(USA)"},
                      CodeCase{"EmptyReply", ZplCodePageList, "", "USA(USA)"}),
    [](const auto& info) { return info.param.name; });

// Feeds each item's own code back, lowered as the forms write it, and compares codes because a
// repeated code selects its first item.
TEST(SelectCodePageTest, WhatTheFormsWriteReadsBackToTheSameItem) {
  for (const auto* list : {&TscCodePageList(), &ZplCodePageList(), &EplCodePageList()}) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      ComboItems combo{*list, 0};
      SelectCodePageByCode(combo, AsciiLower(CodePageCode((*list)[i])));
      // Lists repeat a code only for the same printer code page ("Cyrillic(1251)" once).
      EXPECT_EQ(CodePageCode(*combo.SelectedText()), CodePageCode((*list)[i])) << (*list)[i];
    }
  }
}

struct WordCase {
  std::string name;
  std::string reply;
  int expected;
};
void PrintTo(const WordCase& c, std::ostream* os) { *os << c.name; }

class SelectByWordTest : public ::testing::TestWithParam<WordCase> {};

// Starts at item 1: an unknown word moves the selection to 0, an empty reply leaves it at 1, and
// "black mark", blank included, selects the mark item.
TEST_P(SelectByWordTest, MediaWords) {
  ComboItems combo{{"Gap item", "Mark item", "Continuous item"}, 1};
  SelectByWord(combo, MediaWords(), GetParam().reply);
  EXPECT_EQ(combo.selected, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Replies, SelectByWordTest,
                         ::testing::Values(WordCase{"Continuous", "continuous", 2},
                                           WordCase{"BlackMarkWithSpace", "black mark", 1},
                                           WordCase{"CaseCounts", "Gap", 0},
                                           WordCase{"Unknown", "roll", 0},
                                           WordCase{"EmptyLeavesSelection", "", 1}),
                         [](const auto& info) { return info.param.name; });

// A position past the end, such as 3 for MediaWords, or a negative one gives an empty word.
TEST(WordListTest, WordAtGivesTheWordOfThePosition) {
  EXPECT_EQ(WordAt(SwitchWords(), 1), "off");
  EXPECT_EQ(WordAt(FinishingWords(), 2), "cutter");
  EXPECT_EQ(WordAt(MediaWords(), 0), "gap");
  EXPECT_EQ(WordAt(MediaWords(), 3), "");
  EXPECT_EQ(WordAt(MediaWords(), -1), "");
}

struct SpeedCase {
  std::string name;
  std::string model;
  // The group check goes by this name: in GroupTestsTheBaseName, Q40 and not the model Q41 is the
  // SpeedMax4Models member, and the list stops at 4.
  std::string baseName;
  std::map<std::string, std::string> catalog;
  std::map<std::string, std::string> groups;
  std::vector<std::string> expected;
};
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }

class SpeedListTest : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedListTest, ListRunsFromTwoToTheModelsMaximum) {
  const SpeedCase& c = GetParam();
  ComboItems combo{{"x"}, -1};
  FillSpeedList(combo, c.model, Context(c.baseName, c.catalog, c.groups));
  EXPECT_EQ(combo.items, c.expected);
  EXPECT_EQ(combo.selected, 0);
}

// Membership means the name between commas, or the list starting with the name and a comma; ",Q30"
// does not count and gives the fallback 2 to 3. IPSn gives 2 to n, IPS4 is chosen over IPS8, and
// SpeedMax4Models or the model M45 caps the list at 4 over IPS8 or IPS9; an empty model matches no
// list.
INSTANTIATE_TEST_SUITE_P(
    Memberships, SpeedListTest,
    ::testing::Values(
        SpeedCase{"InNoList", "Q10", "Q10", {{"IPS6", ",Q20,"}}, {}, Numbers(2, 3)},
        SpeedCase{"InIps6", "Q20", "Q20", {{"IPS6", ",Q20,"}}, {}, Numbers(2, 6)},
        SpeedCase{"FirstListWins", "Q20", "Q20", {{"IPS4", ",Q20,"}, {"IPS8", ",Q20,"}}, {}, Numbers(2, 4)},
        SpeedCase{"Ips10", "Q30", "Q30", {{"IPS10", ",Q30,"}}, {}, Numbers(2, 10)},
        SpeedCase{"TailFormWithoutLeadingComma", "Q30", "Q30", {{"IPS7", "Q30,Q31,"}}, {}, Numbers(2, 7)},
        SpeedCase{"NameWithoutTrailingCommaIsNoMember", "Q30", "Q30", {{"IPS7", ",Q30"}}, {}, Numbers(2, 3)},
        SpeedCase{"SpeedMax4GroupOverrides", "Q40", "Q40", {{"IPS8", ",Q40,"}}, {{"SpeedMax4Models", ",Q40,"}}, Numbers(2, 4)},
        SpeedCase{"GroupTestsTheBaseName", "Q41", "Q40", {{"IPS8", ",Q41,"}}, {{"SpeedMax4Models", ",Q40,"}}, Numbers(2, 4)},
        SpeedCase{"ModelM45IsFour", "M45", "Other", {{"IPS9", ",M45,"}}, {}, Numbers(2, 4)},
        SpeedCase{"EmptyModelIsNoMember", "", "", {{"IPS9", ",Q1,"}}, {}, Numbers(2, 3)}),
    [](const auto& info) { return info.param.name; });

struct WidthCase {
  std::string name;
  std::map<std::string, std::string> catalog;
  bool debug;
  std::string expected;
};
void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }

class PaperWidthTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(PaperWidthTest, FirstListInOrderGivesTheWidth) {
  EXPECT_EQ(ModelPaperWidth(Context("W1", GetParam().catalog, {}, GetParam().debug)),
            GetParam().expected);
}

// No list gives "48". PaperWidth80 is checked before PaperWidth108, and FTN_PaperWidth_1 before
// PaperWidth56, giving "72", or "720" in debug mode; ",W10," is no membership for W1 since names
// match between commas, not as prefixes.
INSTANTIATE_TEST_SUITE_P(
    Memberships, PaperWidthTest,
    ::testing::Values(WidthCase{"None", {}, false, "48"},
                      WidthCase{"Width56", {{"PaperWidth56", ",W1,"}}, false, "56"},
                      WidthCase{"Width80Before108", {{"PaperWidth80", ",W1,"}, {"PaperWidth108", ",W1,"}}, false, "80"},
                      WidthCase{"Width108", {{"PaperWidth108", ",W1,"}}, false, "108"},
                      WidthCase{"FeatureWidthFirst", {{"FTN_PaperWidth_1", ",W1,"}, {"PaperWidth56", ",W1,"}}, false, "72"},
                      WidthCase{"FeatureWidthInDebugMode", {{"FTN_PaperWidth_1", ",W1,"}}, true, "720"},
                      WidthCase{"OtherModelOnly", {{"PaperWidth80", ",W10,"}}, false, "48"}),
    [](const auto& info) { return info.param.name; });

// K1 is in both groups and gets A, so A is checked first; K2, only in B, gets B; K3, in neither,
// gets General.
TEST(KeyCodePageTest, VariantFollowsTheGroups) {
  const std::map<std::string, std::string> both = {{"KeyCodePageListAModels", ",K1,"},
                                                   {"KeyCodePageListBModels", ",K1,K2,"}};
  EXPECT_EQ(ChooseKeyCodePageVariant(Context("K1", {}, both)), KeyCodePageVariant::A);
  EXPECT_EQ(ChooseKeyCodePageVariant(Context("K2", {}, both)), KeyCodePageVariant::B);
  EXPECT_EQ(ChooseKeyCodePageVariant(Context("K3", {}, both)), KeyCodePageVariant::General);
}

// Entries read "number=value", the shown value starting with the same number. The call replaces
// the list; A has 43 entries from 0 to 58, B 27 from 0 to 52, General 43 from 1 to 87.
TEST(KeyCodePageTest, FillBuildsNumberEqualsShownValue) {
  std::vector<std::string> list = {"stale"};
  FillKeyCodePages(&list, Context("K1", {}, {{"KeyCodePageListAModels", ",K1,"}}));
  ASSERT_EQ(list.size(), 43u);
  EXPECT_EQ(list.front(), "0=0 : U.S.A, Standard Europe : CP_437");
  EXPECT_EQ(list[27], "43=43 : East Europe\xEF\xBC\x8CLatvian 2 : CP_755");
  EXPECT_EQ(list.back(), "58=58 : Null : Null");

  FillKeyCodePages(&list, Context("K2", {}, {{"KeyCodePageListBModels", ",K2,"}}));
  ASSERT_EQ(list.size(), 27u);
  EXPECT_EQ(list.front(), "0=0 : Simplied Chinese : Simplied Chinese");
  EXPECT_EQ(list.back(), "52=52 : WPC1258 : WPC1258");

  FillKeyCodePages(&list, Context("K3", {}, {}));
  ASSERT_EQ(list.size(), 43u);
  EXPECT_EQ(list.front(), "1=1 : U.S.A, Standard Europe : CP_437");
  EXPECT_EQ(list[37], "77=77 : Thai Character Code 11,  TIS11 : CP_THAI11");
  EXPECT_EQ(list.back(), "87=87 : 87 : CP_LATVIAN");

  FillKeyCodePages(nullptr, Context("K3", {}, {}));  // no list: nothing happens
}

// The number is the text before the first " : "; a repeat within one variant fails the set insert,
// and the message names the value.
TEST(KeyCodePageTest, NumbersAreDistinctWithinEachVariant) {
  for (auto variant : {KeyCodePageVariant::A, KeyCodePageVariant::B, KeyCodePageVariant::General}) {
    std::set<std::string> numbers;
    for (const std::string& value : KeyCodePageValues(variant)) {
      EXPECT_TRUE(numbers.insert(value.substr(0, value.find(" : "))).second) << value;
    }
  }
}

// Starts at item 2. The case-blind search stops at the first match, "beta" at 1, and a miss
// selects 0; the exact search tells "Beta" from "beta"; an empty list keeps -1.
TEST(SelectItemTest, ByTextIgnoresCaseAndFallsBackToTheFirst) {
  ComboItems combo{{"Alpha", "beta", "Beta"}, 2};
  SelectItemByText(combo, "BETA");
  EXPECT_EQ(combo.selected, 1);
  SelectItemByText(combo, "gamma");
  EXPECT_EQ(combo.selected, 0);
  SelectItemByExactText(combo, "Beta");
  EXPECT_EQ(combo.selected, 2);
  SelectItemByExactText(combo, "ALPHA");
  EXPECT_EQ(combo.selected, 0);
  ComboItems empty;
  SelectItemByText(empty, "x");
  EXPECT_EQ(empty.selected, -1);
}

// Lists "0" through n, so 15 gives 16 items, and selects the first.
TEST(NumberListTest, ZeroToN) {
  ComboItems combo;
  FillNumberList(combo, 15);
  EXPECT_EQ(combo.items, Numbers(0, 15));
  EXPECT_EQ(combo.selected, 0);
}

// The program's own context reads the catalog file named in the module state and the built-in
// groups.
TEST(CurrentContextTest, ReadsTheCatalogAndGroupsOfTheSelectedPrinter) {
  test::ProcessSettingsScope settings;
  test::TempProgramFolder folder;
  // The catalog file keeps the comma-framed lists under [ParameterSet]; Z50 is in IPS6 and
  // PaperWidth80.
  folder.Write(folder.Files() + "Catalog_Test.ini",
               "[ParameterSet]\r\nIPS6=,Z50,\r\nPaperWidth80=,Z50,\r\n");
  // PrinterBasName is the name looked up: the width 80 below could not come from "Z50 listed".
  Module().FilesFolder = folder.Files();
  Module().PrinterTypeListFile = "Catalog_Test.ini";
  Module().PrinterBasName = "Z50";
  Module().PrinterDefName = "Z50 listed";
  // Z50 in KeyCodePageListBModels makes the fill without a context use the B list of 27 entries.
  SetBuiltInGroupSource([](std::string_view group) {
    return group == "KeyCodePageListBModels" ? std::string(",Z50,") : std::string();
  });
  ComboItems combo;
  FillSpeedList(combo, "Z50");
  EXPECT_EQ(combo.items, Numbers(2, 6));
  EXPECT_EQ(ModelPaperWidth(), "80");
  std::vector<std::string> list;
  FillKeyCodePages(&list);
  EXPECT_EQ(list.size(), 27u);
}

}  // namespace
}  // namespace tarq
