/*
 * Tests the fixed set of text-table keys, the parser that expands a key-set description into keys,
 * and loading of the current language's texts from the language file. Both loaders read the
 * section named by Module().LanguageId. LoadTextTable keeps only keys that are in the set, and
 * LookupTableText finds them without regard to case. LoadNumberedTexts keeps the Lang0001 keys
 * numbered 1 to 25. Each load replaces everything the previous load held, also with empty texts.
 */
#include "language/TextTable.h"

#include "language/NumberedTexts.h"

#include <gtest/gtest.h>

#include <map>
#include <cctype>
#include <set>

#include "LanguageTestSupport.h"

namespace tarq {
namespace {

// The per-group counts must add up: 49 + 646 + 3 + 1 + 9 = 708, and these five groups are the only
// ones.
TEST(TextTableKeySet, Has708KeysOf699AllAnd9Pos) {
  const auto& keys = TextTableKeys();
  EXPECT_EQ(keys.size(), 708u);
  const std::set<std::string> unique(keys.begin(), keys.end());
  EXPECT_EQ(unique.size(), keys.size()) << "a key is listed twice";

  std::map<std::string, int> byGroup;
  auto digits = [](const std::string& text) {
    for (char c : text) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
  };
  // Each key has a 9-character prefix, eight digits at positions 9 to 16, '_' at 17 and two digits
  // from 18, 20 characters in all. substr(0, 13) keeps the prefix and the first four digits as the
  // group.
  for (const auto& key : keys) {
    // "Lang_All_" or "Lang_Pos_", 8 digits, "_", 2 digits.
    const bool shaped = key.size() == 20 &&
                        (key.rfind("Lang_All_", 0) == 0 || key.rfind("Lang_Pos_", 0) == 0) &&
                        digits(key.substr(9, 8)) && key[17] == '_' && digits(key.substr(18));
    EXPECT_TRUE(shaped) << key;
    byGroup[key.substr(0, 13)]++;
  }
  EXPECT_EQ(byGroup["Lang_All_0001"], 49);
  EXPECT_EQ(byGroup["Lang_All_0021"], 646);
  EXPECT_EQ(byGroup["Lang_All_1001"], 3);
  EXPECT_EQ(byGroup["Lang_All_0091"], 1);
  EXPECT_EQ(byGroup["Lang_Pos_0001"], 9);
  EXPECT_EQ(byGroup.size(), 5u);
}

struct Membership {
  const char* key;
  bool inSet;
};

class TextTableMembership : public ::testing::TestWithParam<Membership> {};

// Membership ignores case, as the lower-case lang_all_ row shows.
TEST_P(TextTableMembership, KeyIsInTheSetExactlyWhenListed) {
  EXPECT_EQ(IsTextTableKey(GetParam().key), GetParam().inSet) << GetParam().key;
}

// The last two digits are the variant, and only the listed variants of a number are members. For
// example, 0004 has 11 and 12 but not 13.
INSTANTIATE_TEST_SUITE_P(
    Keys, TextTableMembership,
    ::testing::Values(
        Membership{"Lang_All_00210004_11", true}, Membership{"Lang_All_00210004_12", true},
        Membership{"Lang_All_00210004_13", false},   // only variants 11 and 12
        Membership{"Lang_All_00210167_14", true}, Membership{"Lang_All_00210167_71", true},
        Membership{"Lang_All_00210167_11", false},   // no plain variant 11 for 0167
        Membership{"Lang_All_00210128_99", true}, Membership{"Lang_All_00210207_16", true},
        Membership{"Lang_All_00210207_11", false}, Membership{"Lang_All_00210175_11", false},
        Membership{"Lang_All_00010016_11", false},   // 0016 and 0017 are not listed
        Membership{"Lang_All_00010029_13", true}, Membership{"Lang_All_10010003_11", true},
        Membership{"Lang_All_00910001_11", true}, Membership{"Lang_All_00910002_11", false},
        Membership{"Lang_Pos_00010081_12", true}, Membership{"Lang_Pos_00010001_11", false},
        Membership{"Lang_All_00210379_11", true}, Membership{"lang_all_00210379_11", true},
        Membership{"Lang_All_00210380_11", false}));

struct ParseCase {
  const char* description;
  std::vector<std::string> keys;
};

class KeySetParser : public ::testing::TestWithParam<ParseCase> {};

// Prefix, number and "_" plus variant are joined as they are, so "P_0001" with 0002 gives
// P_00010002_11. A number without a variant list gets _11. Numbers not of four digits, variants
// not of two digits, a number whose list is never closed, and lines without a quoted prefix and
// colon all add nothing.
TEST_P(KeySetParser, ExpandsNumbersAndVariants) {
  EXPECT_EQ(ParseTextTableKeySet(GetParam().description), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, KeySetParser,
    ::testing::Values(
        ParseCase{"\"P_0001\": 0002", {"P_00010002_11"}},
        ParseCase{"\"P_\": 0002(11,12) 0003", {"P_0002_11", "P_0002_12", "P_0003_11"}},
        ParseCase{"\"A\": 0001\n\"B\": 0002(71)", {"A0001_11", "B0002_71"}},
        ParseCase{"\"A\": 001 0002", {"A0002_11"}},           // a short number is skipped
        ParseCase{"\"A\": 0002(11,12 0003", {"A0003_11"}},    // unclosed variants
        ParseCase{"\"A\": 0002(1,12)", {"A0002_12"}},         // a short variant is skipped
        ParseCase{"A: 0002\n\"B\" 0003", {}},                 // no quoted prefix / no colon
        ParseCase{"", {}}));

class TextTableLoad : public test::LanguageFixture {};

// Of the four keys under [2052], only the two in the set are kept. The lower-case lang_pos key is
// stored and then found under its proper case.
TEST_F(TextTableLoad, ReadsEveryKeyOfTheCurrentLanguageAndNothingElse) {
  WriteLanguageFile(
      "[2052]\nLang_All_00210172_14=高级设置\nlang_pos_00010030_11=匹配\n"
      "Lang_All_00219999_11=not in the set\nFormMain_Label_btnQuit=退出\n"
      "[1033]\nLang_All_00210172_14=Advanced settings\n");
  Module().LanguageId = "2052";
  LoadTextTable();
  EXPECT_EQ(LookupTableText("Lang_All_00210172_14"), "高级设置");
  EXPECT_EQ(LookupTableText("Lang_Pos_00010030_11"), "匹配");
  EXPECT_EQ(LookupTableText("LANG_ALL_00210172_14"), "高级设置");
  EXPECT_EQ(LookupTableText("Lang_All_00210172_12"), "");          // in the set, not in the file
  EXPECT_EQ(LookupTableText("Lang_All_00219999_11"), "");          // in the file, not in the set
  EXPECT_EQ(LookupTableText("FormMain_Label_btnQuit"), "");        // not a table key

  // Reloading for 1033 drops the 2052 entries, so a key the 1033 section lacks now reads empty.
  Module().LanguageId = "1033";
  LoadTextTable();
  EXPECT_EQ(LookupTableText("Lang_All_00210172_14"), "Advanced settings");
  EXPECT_EQ(LookupTableText("Lang_Pos_00010030_11"), "");
}

// No language file was written, so the load finds nothing and lookups read empty.
TEST_F(TextTableLoad, MissingFileGivesAnEmptyTableWithoutError) {
  Module().LanguageId = "2052";
  LoadTextTable();
  EXPECT_EQ(LookupTableText("Lang_All_00210172_14"), "");
}

class NumberedTextsLoad : public test::LanguageFixture {};

// NumberedText takes a number or a key. A key must be Lang0001 followed by four digits naming 1 to
// 25, with case ignored. NumberedTextKey zero-pads the number, so 7 gives Lang00010007.
TEST_F(NumberedTextsLoad, ReadsTheTwentyFiveTextsOfTheCurrentLanguage) {
  WriteLanguageFile(
      "[2052]\nLang00010001=读取长度错误，最大%s\nLang00010014=RFID设置\nLang00010025=校准\n"
      "Lang00010026=not one of them\n"
      "[1033]\nLang00010014=RFID settings\n");
  Module().LanguageId = "2052";
  LoadNumberedTexts();
  EXPECT_EQ(NumberedText(1), "读取长度错误，最大%s");
  EXPECT_EQ(NumberedText(14), "RFID设置");
  EXPECT_EQ(NumberedText(25), "校准");
  EXPECT_EQ(NumberedText(2), "");   // not in the file
  EXPECT_EQ(NumberedText(26), "");  // in the file, but not a numbered text
  EXPECT_EQ(NumberedText(0), "");
  EXPECT_EQ(NumberedText("Lang00010014"), "RFID设置");
  EXPECT_EQ(NumberedText("LANG00010025"), "校准");
  EXPECT_EQ(NumberedText("Lang00010026"), "");
  EXPECT_EQ(NumberedText("Lang0001001"), "");
  EXPECT_EQ(NumberedText("Lang000100x4"), "");
  EXPECT_EQ(NumberedTextKey(7), "Lang00010007");

  // Another language replaces every text, also with empty ones.
  Module().LanguageId = "1033";
  LoadNumberedTexts();
  EXPECT_EQ(NumberedText(14), "RFID settings");
  EXPECT_EQ(NumberedText(1), "");
}

}  // namespace
}  // namespace tarq
