// Key filters, exit corrections, the release-paper list and tip, the M22 command-language list.
#include <gtest/gtest.h>

#include <clocale>
#include <ostream>
#include <string>

#include "BlockTestSupport.h"
#include "core/BuiltInGroups.h"
#include "core/mdlGlobalVar.h"
#include "params/BlockForms.h"
#include "params/FieldRules.h"
#include "ProcessSettingsScope.h"

namespace tarq {
namespace {

// Tests the rules the parameter forms apply around their controls: which keystrokes and which
// whole texts a field accepts, how an edit's text is corrected when focus leaves it, and the
// release-paper and M22 command-language lists. Most checks call free functions with explicit
// arguments. Two tests change process-wide state. The release-paper test sets Module() names and
// the built-in group source inside a test::ProcessSettingsScope. The voltage test switches the C
// locale and switches it back at its end.
struct KeyCase {
  std::string name;
  KeyFilter filter;
  int code;
  bool accepted;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyFilterTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyFilterTest, AcceptsOnlyItsCharacters) {
  EXPECT_EQ(KeyAccepted(GetParam().filter, GetParam().code), GetParam().accepted);
}

// Number lets through the editing keys backspace (8), enter (13) and delete (127) besides digits,
// but not tab (9).
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyFilterTest,
    ::testing::Values(KeyCase{"NumberDigit", KeyFilter::Number, '7', true},
                      KeyCase{"NumberMinus", KeyFilter::Number, '-', false},
                      KeyCase{"NumberLetter", KeyFilter::Number, 'a', false},
                      KeyCase{"NumberBackspace", KeyFilter::Number, 8, true},
                      KeyCase{"NumberEnter", KeyFilter::Number, 13, true},
                      KeyCase{"NumberDelete", KeyFilter::Number, 127, true},
                      KeyCase{"NumberTab", KeyFilter::Number, 9, false},
                      KeyCase{"SignedMinus", KeyFilter::SignedNumber, '-', true},
                      KeyCase{"SignedPlus", KeyFilter::SignedNumber, '+', false},
                      KeyCase{"SignedDot", KeyFilter::SignedNumber, '.', false},
                      KeyCase{"NameSpace", KeyFilter::BluetoothName, ' ', false},
                      KeyCase{"NameBang", KeyFilter::BluetoothName, '!', true},
                      KeyCase{"NameTilde", KeyFilter::BluetoothName, '~', true},
                      KeyCase{"NameAboveAscii", KeyFilter::BluetoothName, 0xE9, false},
                      // The name goes between double quotes in the named forms' setval.
                      KeyCase{"NameQuote", KeyFilter::BluetoothName, '"', false},
                      KeyCase{"PinDigit", KeyFilter::BluetoothPin, '0', true},
                      KeyCase{"PinLetter", KeyFilter::BluetoothPin, 'A', false}),
    [](const auto& info) { return info.param.name; });

// A value from the command line or a profile: the editing keys the filter lets through while
// typing are not text, so a PIN of "12\b4" or a name with a delete in it is refused.
TEST(TextPassesFilter, TakesOnlyCharactersTheFieldTakesAsText) {
  // Whole texts are stricter than keystrokes: control bytes such as backspace, carriage return and
  // DEL are refused even where the key filter passes them.
  EXPECT_TRUE(TextPassesFilter(KeyFilter::BluetoothPin, "0815"));
  // An empty PIN passes; only the characters are checked here, not the length.
  EXPECT_TRUE(TextPassesFilter(KeyFilter::BluetoothPin, ""));
  EXPECT_FALSE(TextPassesFilter(KeyFilter::BluetoothPin, "12\b4"));
  EXPECT_FALSE(TextPassesFilter(KeyFilter::BluetoothPin, "12\r4"));
  EXPECT_FALSE(TextPassesFilter(KeyFilter::Number, "1\x7f"));
  EXPECT_FALSE(TextPassesFilter(KeyFilter::BluetoothPin, "12 4"));
  EXPECT_TRUE(TextPassesFilter(KeyFilter::BluetoothName, "Line-3_!~"));
  EXPECT_FALSE(TextPassesFilter(KeyFilter::BluetoothName, "A\x7f"));  // DEL is a control byte
  EXPECT_FALSE(TextPassesFilter(KeyFilter::BluetoothName, "a\"b"));
  EXPECT_FALSE(TextPassesFilter(KeyFilter::BluetoothName, "Line 3"));
  // A UTF-8 "é" is two bytes above ASCII, so the name is refused.
  EXPECT_FALSE(TextPassesFilter(KeyFilter::BluetoothName, "Caf\xc3\xa9"));
  EXPECT_TRUE(TextPassesFilter(KeyFilter::SignedNumber, "-12"));
  EXPECT_FALSE(TextPassesFilter(KeyFilter::SignedNumber, "+12"));
}

struct ExitCase {
  std::string name;
  std::string text;
  std::optional<WholeRange> range;
  std::string expected;
};
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ExitCorrectionTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitCorrectionTest, CorrectsTheText) {
  EXPECT_EQ(CorrectOnExit(GetParam().text, GetParam().range), GetParam().expected);
}

// An empty or blank text becomes "0" and is then clamped, so with 38–400 it ends as "38"; a text
// already in range is returned as typed, leading zeros and all.
INSTANTIATE_TEST_SUITE_P(
    Edits, ExitCorrectionTest,
    ::testing::Values(ExitCase{"EmptyBecomesZero", "", kRangePosition, "0"},
                      ExitCase{"BlanksBecomeZero", "  ", std::nullopt, "0"},
                      ExitCase{"EmptyThenRange", "", kRangeLength38To400, "38"},
                      ExitCase{"AboveRange", "90", kRangePosition, "89"},
                      ExitCase{"TopOfRange", "89", kRangePosition, "89"},
                      ExitCase{"InRangeKeptAsTyped", "007", kRangeByte, "007"},
                      ExitCase{"BelowRange", "20", kRangeLength38To400, "38"},
                      ExitCase{"NegativeInRange", "-5", kRangeTearOff, "-5"},
                      ExitCase{"NegativeBelowRange", "-121", kRangeTearOff, "-120"},
                      ExitCase{"TearOff90", "95", kRangeTearOff90, "90"},
                      ExitCase{"HugeNumber", "99999999999999999999999", kRangeByte, "255"},
                      ExitCase{"NoRangeKeepsLargeOctet", "300", std::nullopt, "300"},
                      ExitCase{"NotANumberIsEmpty", "1-2", kRangePercent, "0"},
                      ExitCase{"LoneMinus", "-", kRangeTen, "0"}),
    [](const auto& info) { return info.param.name; });

// Voltage texts are clamped to 0–3.3; a text that is not a number becomes "0".
TEST(VoltageExitTest, HeldBetweenZeroAnd3Point3) {
  EXPECT_EQ(CorrectVoltageOnExit(""), "0");
  EXPECT_EQ(CorrectVoltageOnExit("4"), "3.3");
  EXPECT_EQ(CorrectVoltageOnExit("3.31"), "3.3");
  EXPECT_EQ(CorrectVoltageOnExit("-1"), "0");
  EXPECT_EQ(CorrectVoltageOnExit("1.5"), "1.5");
  EXPECT_EQ(CorrectVoltageOnExit("3.3"), "3.3");
  EXPECT_EQ(CorrectVoltageOnExit("v1"), "0");
}

// The same under a decimal-comma desktop (German), where the C functions read "3.31" as 3.
TEST(VoltageExitTest, HeldTheSameUnderADecimalCommaLocale) {
  // The name returned by setlocale is copied at once, because the next setlocale call may
  // overwrite the buffer it points to.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
      << "the de_DE.UTF-8 locale is missing (scripts/setup.sh generates it)";
  EXPECT_EQ(CorrectVoltageOnExit("3.31"), "3.3");
  EXPECT_EQ(CorrectVoltageOnExit("3.4"), "3.3");
  EXPECT_EQ(CorrectVoltageOnExit("1.5"), "1.5");
  // The text must parse completely with '.' as the decimal point, so a comma makes it no number at
  // all.
  EXPECT_EQ(CorrectVoltageOnExit("1,5"), "0") << "the comma is no decimal point here";
  // Restores the saved locale so later tests parse numbers as before; an assertion failing before
  // this line would skip it.
  std::setlocale(LC_ALL, previous.c_str());
}

// The M07 form with the voltage edit left empty: the exit correction makes it "0", which is
// stored as 0.
TEST(VoltageExitTest, EmptyVoltageEditWritesZero) {
  const BlockField* field = FindLayoutField(BlockLayout::M07, "VoltageBetweenLabelGap");
  ASSERT_NE(field, nullptr);
  ParamBlock block = test::PatternBlock();
  // The empty edit is first corrected to "0", and that text is what the field encodes into bytes
  // 62 and 63.
  ASSERT_TRUE(EncodeField(*field, block, FieldValue::Edit(CorrectVoltageOnExit("")), {}));
  EXPECT_EQ(block[62], 0);
  EXPECT_EQ(block[63], 0);
}

TEST(ReleasePaperTest, RangeDependsOnGroupOrFeature) {
  // The maximum is 255 when the name is an item of the comma-delimited list or when the last
  // argument is true, else 127.
  EXPECT_EQ(ReleasePaperMaximum("R1", ",R1,R2,", false), 255);
  EXPECT_EQ(ReleasePaperMaximum("R3", ",R1,R2,", true), 255);
  EXPECT_EQ(ReleasePaperMaximum("R3", ",R1,R2,", false), 127);
  // "R" is not matched inside ",R1,": an item matches only as a whole between commas.
  EXPECT_EQ(ReleasePaperMaximum("R", ",R1,R2,", false), 127);
  EXPECT_EQ(ReleasePaperMaximum("", ",R1,", false), 127);
}

TEST(ReleasePaperTest, ProgramStateUsesTheListedName) {
  test::ProcessSettingsScope settings;
  // The argumentless overload goes by PrinterDefName: setting it to "R9", the PrinterBasName,
  // drops the maximum back to 127.
  Module().PrinterDefName = "Listed R9";
  Module().PrinterBasName = "R9";
  SetBuiltInGroupSource([](std::string_view group) {
    return group == "ReleasePaperLongRangeModels" ? std::string(",Listed R9,") : std::string();
  });
  EXPECT_EQ(ReleasePaperMaximum(), 255);
  Module().PrinterDefName = "R9";
  EXPECT_EQ(ReleasePaperMaximum(), 127);
}

TEST(ReleasePaperTest, ListIsOffThenNumbers) {
  // The list holds max + 1 entries, 0 to 127 here; entry 0 carries the given off word instead of
  // its number.
  const auto list = ReleasePaperList(127, "Off");
  ASSERT_EQ(list.size(), 128u);
  EXPECT_EQ(list[0], "0=Off");
  EXPECT_EQ(list[1], "1=1");
  EXPECT_EQ(list.back(), "127=127");
  EXPECT_EQ(ReleasePaperList(255, "Off").back(), "255=255");
}

TEST(ReleasePaperTest, SelectionByNumberAndNumberBySelection) {
  const auto list = ReleasePaperList(127, "Off");
  ComboItems combo{NameValueTexts(list), 3};
  // The entry is found by its number, not by position, and the combo then shows that entry's name.
  SelectReleasePaper(combo, list, 12);
  EXPECT_EQ(*combo.SelectedText(), "12");
  SelectReleasePaper(combo, list, 0);
  EXPECT_EQ(*combo.SelectedText(), "Off");
  // A number with no entry leaves the earlier selection in place.
  SelectReleasePaper(combo, list, 200);  // not among the names: unchanged
  EXPECT_EQ(*combo.SelectedText(), "Off");
  SelectReleasePaper(combo, list, 1);
  EXPECT_EQ(*combo.SelectedText(), "1");  // "1" is not confused with "12" or "127"
  EXPECT_EQ(ReleasePaperNumber(list, "Off"), 0);
  EXPECT_EQ(ReleasePaperNumber(list, "127"), 127);
  // 128 is not in the list that ends at 127, so no number comes back.
  EXPECT_EQ(ReleasePaperNumber(list, "128"), std::nullopt);
}

TEST(ReleasePaperTest, TipNamesTheOffWordingOrTheChoice) {
  auto text = [](std::string_view key) -> std::string {
    if (key == "Lang_All_00210024_11") return "Release paper";
    if (key == "Lang_All_00010002_11") return ": ";
    if (key == "Lang_All_00210026_11") return "off";
    if (key == "Lang_All_00210027_11") return "after {0} min";
    return "?";
  };
  // The tip joins the label, the separator and either the off word or the choice put in place of
  // {0}.
  EXPECT_EQ(ReleasePaperTip(true, "5", text), "Release paper: off");
  EXPECT_EQ(ReleasePaperTip(false, "5", text), "Release paper: after 5 min");
}

TEST(M22ProtocolTest, ListFollowsGroupAndFeatures) {
  auto text = [](std::string_view key) { return "<" + std::string(key) + ">"; };
  // With the first flag set alone, two entries come back with keys _15 and _14; with the second
  // and third, 0=_12 and 1=_16; the third alone gives only 1=_16; no flag gives an empty list.
  EXPECT_EQ(M22ProtocolList(true, false, false, text),
            (std::vector<std::string>{"0=<Lang_All_00010006_15>", "1=<Lang_All_00010006_14>"}));
  EXPECT_EQ(M22ProtocolList(false, true, true, text),
            (std::vector<std::string>{"0=<Lang_All_00010006_12>", "1=<Lang_All_00010006_16>"}));
  EXPECT_EQ(M22ProtocolList(false, false, true, text),
            (std::vector<std::string>{"1=<Lang_All_00010006_16>"}));
  EXPECT_TRUE(M22ProtocolList(false, false, false, text).empty());
}

// With only the second language offered, byte 61 = 1 shows it and writing it stores 1 again.
TEST(M22ProtocolTest, ByteIsTheEntrysNumberNotItsPosition) {
  // The list holds a single entry, numbered 1 but at position 0.
  const auto list = M22ProtocolList(false, false, true, [](std::string_view) { return "TSPL"; });
  const BlockField* field = FindLayoutField(BlockLayout::M50, "ProtocolType");
  ASSERT_NE(field, nullptr);
  ParamBlock block = test::PatternBlock();
  block[61] = 1;
  const FieldValue shown = DecodeField(*field, block, list);
  EXPECT_EQ(ShownText(*field, shown, list), "TSPL");
  // Byte 61 is overwritten first so the assertion after the encode proves that the encode stores
  // the entry's number 1, not its position 0.
  block[61] = 9;
  ASSERT_TRUE(EncodeField(*field, block, shown, list));
  EXPECT_EQ(block[61], 1);
}

}  // namespace
}  // namespace tarq
