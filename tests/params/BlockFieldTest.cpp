// The binder: each encoding read from bytes and written back, one table per direction.
#include <gtest/gtest.h>

#include <ostream>

#include <map>
#include <optional>

#include "BlockTestSupport.h"
#include "params/BlockField.h"
#include "params/ParamVocabulary.h"

namespace tarq {
namespace {

using test::PatternBlock;
using test::Put;

// Builds a field at the given offset with a fixed id and control. The two paper-judge encodings
// also get auxOffset one byte earlier, so offset 60 gives 59, the byte where the judge cases
// expect the paper type.
BlockField MakeField(FieldEncoding encoding, std::size_t offset, std::size_t size = 1) {
  BlockField field;
  field.id = "Test";
  field.control = "ctlTest";
  field.offset = offset;
  field.size = size;
  field.encoding = encoding;
  if (encoding == FieldEncoding::PaperJudgeM02 || encoding == FieldEncoding::PaperJudgeM07) {
    field.auxOffset = offset - 1;
  }
  return field;
}

const std::vector<std::string> kThree = {"a", "b", "c"};
const std::vector<std::string> kSpeeds = {"2", "3", "4"};
const std::vector<std::string> kFour = {"Auto", "Label", "Receipt", "Black Mark"};
// Items in number=name form. NamedNumber matches the stored number against the part before '=',
// and ShownText shows the part after it.
const std::vector<std::string> kProtocols = {"0=ESC", "1=TSC"};
// The only entry is number 1, at position 0. This tells a lookup by name from a lookup by
// position.
const std::vector<std::string> kOnlySecondProtocol = {"1=TSC"};

struct DecodeCase {
  std::string name;
  FieldEncoding encoding;
  std::size_t size;
  std::vector<int> bytes;  // at offset 60
  std::vector<std::string> items;
  // Item for list-backed encodings, Edit for typed ones.
  FieldValue expected;
};

// Lets gtest print the case by its name rather than as raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// Only the listed bytes at offset 60 are overwritten. The rest of the block stays as PatternBlock
// made it.
TEST_P(DecodeTest, ReadsTheControlValue) {
  const DecodeCase& c = GetParam();
  ParamBlock block = PatternBlock();
  for (std::size_t i = 0; i < c.bytes.size(); ++i) block[60 + i] = static_cast<std::uint8_t>(c.bytes[i]);
  // A list-backed value with no matching item falls back to index 0. No selection (-1) comes only
  // when there are no items, when M02 stores 0, or when a NamedNumber is unlisted. Speed matches
  // the stored number against the item texts, so 2 selects "2" at index 0 and 5 selects nothing
  // and falls back.
  EXPECT_EQ(DecodeField(MakeField(c.encoding, 60, c.size), block, c.items), c.expected);
}

FieldValue I(int i) { return FieldValue::Item(i); }
FieldValue E(std::string t) { return FieldValue::Edit(std::move(t)); }

// Multi-byte values are little-endian. Length counts eighths: 160 + 15×256 = 4000, and 4000 / 8 =
// 500, while 15 / 8 rounds down to 1. Heat is a signed 16-bit value: 0xFFFB = −5, which is item 9,
// while 3 is in no item. Voltage 16×256 = 4096 is 3.3, and 2048 gives 1.65, shown as 1.7. Text
// stops at the first space or control byte, and a byte from 0x80 up becomes the same code point,
// so 0xE9 gives UTF-8 C3 A9.
INSTANTIATE_TEST_SUITE_P(
    Encodings, DecodeTest,
    ::testing::Values(
        DecodeCase{"IndexInList", FieldEncoding::Index, 1, {2}, kThree, I(2)},
        DecodeCase{"IndexEqualToCountSelectsFirst", FieldEncoding::Index, 1, {3}, kThree, I(0)},
        DecodeCase{"IndexFarOutSelectsFirst", FieldEncoding::Index, 1, {200}, kThree, I(0)},
        DecodeCase{"IndexWithoutItems", FieldEncoding::Index, 1, {0}, {}, I(-1)},
        DecodeCase{"FlagZero", FieldEncoding::Flag, 1, {0}, {}, I(0)},
        DecodeCase{"FlagAnyNonZeroIsOne", FieldEncoding::Flag, 1, {7}, {}, I(1)},
        DecodeCase{"NumberDecimal", FieldEncoding::Number, 1, {255}, {}, E("255")},
        DecodeCase{"Length500mm", FieldEncoding::Length, 2, {160, 15}, {}, E("500")},
        DecodeCase{"LengthDividesDown", FieldEncoding::Length, 2, {15, 0}, {}, E("1")},
        DecodeCase{"SpeedBelowTwoSelectsFirst", FieldEncoding::Speed, 1, {1}, kSpeeds, I(0)},
        DecodeCase{"SpeedTwo", FieldEncoding::Speed, 1, {2}, kSpeeds, I(0)},
        DecodeCase{"SpeedTop", FieldEncoding::Speed, 1, {4}, kSpeeds, I(2)},
        DecodeCase{"SpeedAboveListSelectsFirst", FieldEncoding::Speed, 1, {5}, kSpeeds, I(0)},
        DecodeCase{"HeatMinusFive", FieldEncoding::Heat, 2, {251, 255}, HeatAdjustItems(), I(9)},
        DecodeCase{"HeatPlusFive", FieldEncoding::Heat, 2, {5, 0}, HeatAdjustItems(), I(11)},
        DecodeCase{"HeatNotInListSelectsFirst", FieldEncoding::Heat, 2, {3, 0}, HeatAdjustItems(), I(0)},
        DecodeCase{"CodePageZeroIsDefault", FieldEncoding::CodePage, 1, {0}, DefaultCodePageList(), I(0)},
        DecodeCase{"CodePage33IsWpc775", FieldEncoding::CodePage, 1, {33}, DefaultCodePageList(), I(18)},
        DecodeCase{"CodePage67ShowsTheListedAbicomp", FieldEncoding::CodePage, 1, {67}, DefaultCodePageList(), I(45)},
        DecodeCase{"CodePageNumberNotInList", FieldEncoding::CodePage, 1, {68}, DefaultCodePageList(), I(0)},
        DecodeCase{"CodePageUnknownNumber", FieldEncoding::CodePage, 1, {200}, DefaultCodePageList(), I(0)},
        DecodeCase{"CodePageIgnoresCase", FieldEncoding::CodePage, 1, {16}, {"x", "wpc1252"}, I(1)},
        DecodeCase{"TextStopsAtSpace", FieldEncoding::Text, 8, {'A', 'B', ' ', 'C', 0, 0, 0, 0}, {}, E("AB")},
        DecodeCase{"TextStopsAtControl", FieldEncoding::Text, 4, {'1', '2', 9, '4'}, {}, E("12")},
        DecodeCase{"TextFullWidth", FieldEncoding::Text, 4, {'1', '2', '3', '4'}, {}, E("1234")},
        DecodeCase{"TextHighByteIsSameCode", FieldEncoding::Text, 2, {0xE9, 0}, {}, E("\xC3\xA9")},
        DecodeCase{"PairingOne", FieldEncoding::Pairing, 1, {1}, {}, I(1)},
        DecodeCase{"PairingOtherIsOff", FieldEncoding::Pairing, 1, {2}, {}, I(0)},
        DecodeCase{"M02JudgeZeroSelectsNothing", FieldEncoding::PaperJudgeM02, 1, {0}, kThree, I(-1)},
        DecodeCase{"M02JudgeOneIsFirst", FieldEncoding::PaperJudgeM02, 1, {1}, kThree, I(0)},
        DecodeCase{"M02JudgeThreeIsLast", FieldEncoding::PaperJudgeM02, 1, {3}, kThree, I(2)},
        DecodeCase{"M02JudgeTooLargeIsFirst", FieldEncoding::PaperJudgeM02, 1, {4}, kThree, I(0)},
        DecodeCase{"M07JudgeIndex", FieldEncoding::PaperJudgeM07, 1, {3}, kFour, I(3)},
        DecodeCase{"M07JudgeOutOfListIsFirst", FieldEncoding::PaperJudgeM07, 1, {9}, kFour, I(0)},
        DecodeCase{"VoltageFullScale", FieldEncoding::Voltage, 2, {0, 16}, {}, E("3.3")},
        DecodeCase{"VoltageZero", FieldEncoding::Voltage, 2, {0, 0}, {}, E("0")},
        DecodeCase{"VoltageRoundsToTenth", FieldEncoding::Voltage, 2, {0, 8}, {}, E("1.7")},
        DecodeCase{"NamedNumberFound", FieldEncoding::NamedNumber, 1, {1}, kProtocols, I(1)},
        DecodeCase{"NamedNumberByNameNotPosition", FieldEncoding::NamedNumber, 1, {1}, kOnlySecondProtocol, I(0)},
        DecodeCase{"NamedNumberUnknownSelectsNothing", FieldEncoding::NamedNumber, 1, {0}, kOnlySecondProtocol, I(-1)}),
    [](const auto& info) { return info.param.name; });

struct EncodeCase {
  std::string name;
  FieldEncoding encoding;
  std::size_t size;
  FieldValue value;
  std::vector<std::string> items;
  std::map<std::size_t, int> expected;  // offset → byte; every other byte unchanged
  // When set, typed numbers are held inside the range before they are written, instead of being
  // refused.
  std::optional<FieldRange> range = std::nullopt;
  // 0 leaves the field without a character limit.
  std::size_t maxChars = 0;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

// The expected map lists every byte the encode may change. Any other difference from the untouched
// copy fails, including the aux byte.
TEST_P(EncodeTest, WritesOnlyTheFieldBytes) {
  // Judge cases: M02 writes index + 1 and M07 the index itself. Both set the aux byte to 1 for
  // label, 0 for continuous or receipt, and 2 for black mark. M02 with no selection writes 0 and
  // leaves the aux byte as it was.
  const EncodeCase& c = GetParam();
  BlockField field = MakeField(c.encoding, 60, c.size);
  field.range = c.range;
  field.maxChars = c.maxChars;
  const ParamBlock before = PatternBlock();
  ParamBlock block = before;
  // A refused encode would leave nothing meaningful to compare, so the test stops here.
  ASSERT_TRUE(EncodeField(field, block, c.value, c.items));
  // Walking every index of the block, not only offsets 60 onward, catches stray writes anywhere,
  // auxOffset 59 included.
  for (std::size_t i = 0; i < block.size(); ++i) {
    const auto it = c.expected.find(i);
    const int want = it != c.expected.end() ? it->second : before[i];
    EXPECT_EQ(block[i], want) << "byte " << i;
  }
}

// Number saturates at 255 and is held in range, so 95 becomes 89. Length 20 is raised to 38, and
// 38×8 = 304 = 0x130 gives bytes 0x30 and 1. Heat index 0 writes −50 as 0xFFCE, which is 206 and
// 255. Speed writes the item's text, so index 2 gives 4. Text is trimmed at both ends, keeps inner
// spaces and is zero-padded. Each character takes one byte: é gives 0xE9, and a character beyond
// one byte gives '?'.
INSTANTIATE_TEST_SUITE_P(
    Encodings, EncodeTest,
    ::testing::Values(
        EncodeCase{"Index", FieldEncoding::Index, 1, I(2), kThree, {{60, 2}}},
        EncodeCase{"FlagOn", FieldEncoding::Flag, 1, I(1), {}, {{60, 1}}},
        EncodeCase{"FlagOff", FieldEncoding::Flag, 1, I(0), {}, {{60, 0}}},
        EncodeCase{"Number", FieldEncoding::Number, 1, E("89"), {}, {{60, 89}}},
        EncodeCase{"EmptyNumberIsZero", FieldEncoding::Number, 1, E(" "), {}, {{60, 0}}},
        EncodeCase{"OctetAbove255Saturates", FieldEncoding::Number, 1, E("300"), {}, {{60, 255}}},
        EncodeCase{"NumberHeldInRange", FieldEncoding::Number, 1, E("95"), {}, {{60, 89}}, FieldRange{0, 89}},
        EncodeCase{"Length500mm", FieldEncoding::Length, 2, E("500"), {}, {{60, 160}, {61, 15}}},
        EncodeCase{"LengthHeldInRange", FieldEncoding::Length, 2, E("20"), {}, {{60, 0x30}, {61, 1}}, FieldRange{38, 400}},
        EncodeCase{"SpeedIsItemText", FieldEncoding::Speed, 1, I(2), kSpeeds, {{60, 4}}},
        EncodeCase{"HeatMinusFive", FieldEncoding::Heat, 2, I(9), HeatAdjustItems(), {{60, 251}, {61, 255}}},
        EncodeCase{"HeatPlusFive", FieldEncoding::Heat, 2, I(11), HeatAdjustItems(), {{60, 5}, {61, 0}}},
        EncodeCase{"HeatMinusFifty", FieldEncoding::Heat, 2, I(0), HeatAdjustItems(), {{60, 206}, {61, 255}}},
        EncodeCase{"CodePagePc437IsZero", FieldEncoding::CodePage, 1, I(1), DefaultCodePageList(), {{60, 0}}},
        EncodeCase{"CodePageWpc775", FieldEncoding::CodePage, 1, I(18), DefaultCodePageList(), {{60, 33}}},
        EncodeCase{"CodePageAbicomp", FieldEncoding::CodePage, 1, I(45), DefaultCodePageList(), {{60, 67}}},
        EncodeCase{"TextTrimmedAndZeroPadded", FieldEncoding::Text, 6, E("  AB C "), {},
                   {{60, 'A'}, {61, 'B'}, {62, ' '}, {63, 'C'}, {64, 0}, {65, 0}}},
        // The character limit bounds typing only: a longer name is stored whole.
        EncodeCase{"TextNotCutToMaxChars", FieldEncoding::Text, 6, E("ABCDEF"), {},
                   {{60, 'A'}, {61, 'B'}, {62, 'C'}, {63, 'D'}, {64, 'E'}, {65, 'F'}}, std::nullopt, 3},
        EncodeCase{"TextCutToWidth", FieldEncoding::Text, 4, E("123456"), {},
                   {{60, '1'}, {61, '2'}, {62, '3'}, {63, '4'}}},
        EncodeCase{"TextOneBytePerCharacter", FieldEncoding::Text, 4, E("\xC3\xA9\xE4\xB8\xAD"), {},
                   {{60, 0xE9}, {61, '?'}, {62, 0}, {63, 0}}},
        EncodeCase{"PairingTicked", FieldEncoding::Pairing, 1, I(1), {}, {{60, 1}}},
        EncodeCase{"PairingClear", FieldEncoding::Pairing, 1, I(0), {}, {{60, 0}}},
        EncodeCase{"M02JudgeLabel", FieldEncoding::PaperJudgeM02, 1, I(0), kThree, {{60, 1}, {59, 1}}},
        EncodeCase{"M02JudgeContinuous", FieldEncoding::PaperJudgeM02, 1, I(1), kThree, {{60, 2}, {59, 0}}},
        EncodeCase{"M02JudgeBlackMark", FieldEncoding::PaperJudgeM02, 1, I(2), kThree, {{60, 3}, {59, 2}}},
        EncodeCase{"M02JudgeNoneKeepsPaperType", FieldEncoding::PaperJudgeM02, 1, I(-1), kThree, {{60, 0}}},
        EncodeCase{"M07JudgeAuto", FieldEncoding::PaperJudgeM07, 1, I(0), kFour, {{60, 0}, {59, 0}}},
        EncodeCase{"M07JudgeLabel", FieldEncoding::PaperJudgeM07, 1, I(1), kFour, {{60, 1}, {59, 1}}},
        EncodeCase{"M07JudgeReceiptIsContinuous", FieldEncoding::PaperJudgeM07, 1, I(2), kFour, {{60, 2}, {59, 0}}},
        EncodeCase{"M07JudgeBlackMark", FieldEncoding::PaperJudgeM07, 1, I(3), kFour, {{60, 3}, {59, 2}}},
        EncodeCase{"VoltageFullScale", FieldEncoding::Voltage, 2, E("3.3"), {}, {{60, 0}, {61, 16}}},
        EncodeCase{"VoltageEmptyIsZero", FieldEncoding::Voltage, 2, E(""), {}, {{60, 0}, {61, 0}}},
        EncodeCase{"VoltageHeldAtTop", FieldEncoding::Voltage, 2, E("9"), {}, {{60, 0}, {61, 16}}, FieldRange{0, 3.3}},
        EncodeCase{"NamedNumberStoresName", FieldEncoding::NamedNumber, 1, I(0), kOnlySecondProtocol, {{60, 1}}}),
    [](const auto& info) { return info.param.name; });

// Whether the control can show the stored value as it is.
struct ExactCase {
  std::string name;
  FieldEncoding encoding;
  std::size_t size;
  std::vector<int> bytes;  // at offset 60
  std::vector<std::string> items;
  // True when the control can show the stored value itself rather than a fallback item.
  bool exact;
  std::optional<FieldRange> range = std::nullopt;
};

void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.name; }

class ShownExactlyTest : public ::testing::TestWithParam<ExactCase> {};

TEST_P(ShownExactlyTest, TellsAStandInFromTheStoredValue) {
  const ExactCase& c = GetParam();
  ParamBlock block = PatternBlock();
  for (std::size_t i = 0; i < c.bytes.size(); ++i) block[60 + i] = static_cast<std::uint8_t>(c.bytes[i]);
  BlockField field = MakeField(c.encoding, 60, c.size);
  field.range = c.range;
  EXPECT_EQ(ShownExactly(field, block, c.items), c.exact);
}

// Index 5 names the sixth item. That item's text is empty, yet it still counts as in the list.
const std::vector<std::string> kDensityWithEmptySixth = {"1", "2", "3", "4", "5", ""};

// Speed 0 is below every item text. Heat 7 falls between the items. 251 with high byte 0 is +251,
// not −5. 67 is exact because the list holds an item for it, while 99 is in no table. M02 storing
// 0 is exact as no selection. Flag 7 counts as exact although it decodes to 1.
INSTANTIATE_TEST_SUITE_P(
    Encodings, ShownExactlyTest,
    ::testing::Values(
        ExactCase{"IndexInList", FieldEncoding::Index, 1, {2}, kThree, true},
        ExactCase{"IndexBeyondList", FieldEncoding::Index, 1, {3}, kThree, false},
        ExactCase{"IndexOfTheEmptySixthItem", FieldEncoding::Index, 1, {5}, kDensityWithEmptySixth, true},
        ExactCase{"SpeedInList", FieldEncoding::Speed, 1, {4}, kSpeeds, true},
        ExactCase{"SpeedTheListLacks", FieldEncoding::Speed, 1, {4}, {"2", "3"}, false},
        ExactCase{"SpeedBelowTwo", FieldEncoding::Speed, 1, {0}, kSpeeds, false},
        ExactCase{"HeatStep", FieldEncoding::Heat, 2, {251, 255}, HeatAdjustItems(), true},
        ExactCase{"HeatBetweenSteps", FieldEncoding::Heat, 2, {7, 0}, HeatAdjustItems(), false},
        ExactCase{"HeatNegativeWithoutItsHighByte", FieldEncoding::Heat, 2, {251, 0}, HeatAdjustItems(), false},
        ExactCase{"CodePageDefault", FieldEncoding::CodePage, 1, {0}, DefaultCodePageList(), true},
        ExactCase{"CodePageSharedNumber", FieldEncoding::CodePage, 1, {67}, DefaultCodePageList(), true},
        ExactCase{"CodePageTheListLacks", FieldEncoding::CodePage, 1, {68}, DefaultCodePageList(), false},
        ExactCase{"CodePageNoTableHas", FieldEncoding::CodePage, 1, {99}, DefaultCodePageList(), false},
        ExactCase{"M02JudgeNothingSelected", FieldEncoding::PaperJudgeM02, 1, {0}, kThree, true},
        ExactCase{"M02JudgeBeyondList", FieldEncoding::PaperJudgeM02, 1, {9}, kThree, false},
        ExactCase{"M07JudgeBeyondList", FieldEncoding::PaperJudgeM07, 1, {4}, kFour, false},
        ExactCase{"NamedNumberListed", FieldEncoding::NamedNumber, 1, {1}, kProtocols, true},
        ExactCase{"NamedNumberUnlisted", FieldEncoding::NamedNumber, 1, {9}, kProtocols, false},
        // Edits show the stored number itself, in range or not.
        ExactCase{"NumberOutsideItsRange", FieldEncoding::Number, 1, {255}, {}, true, FieldRange{0, 89}},
        ExactCase{"LengthBelowItsRange", FieldEncoding::Length, 2, {0xF0, 0}, {}, true, FieldRange{38, 400}},
        ExactCase{"FlagOtherThanOne", FieldEncoding::Flag, 1, {7}, {}, true}),
    [](const auto& info) { return info.param.name; });

struct RefusedCase {
  std::string name;
  FieldEncoding encoding;
  FieldValue value;
  std::vector<std::string> items;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedEncodeTest : public ::testing::TestWithParam<RefusedCase> {};

// A refused encode must return false and leave the whole block unchanged. Every case uses a
// two-byte field at 60.
TEST_P(RefusedEncodeTest, LeavesEveryByte) {
  const RefusedCase& c = GetParam();
  const ParamBlock before = PatternBlock();
  ParamBlock block = before;
  EXPECT_FALSE(EncodeField(MakeField(c.encoding, 60, 2), block, c.value, c.items));
  EXPECT_EQ(block, before);
}

// Refused inputs: no selection (-1) or an index past the list, a flag other than 0 or 1, and edit
// text that does not parse as a number. With a comma decimal, "3,3" is refused rather than read as
// 3.3.
INSTANTIATE_TEST_SUITE_P(
    Values, RefusedEncodeTest,
    ::testing::Values(RefusedCase{"IndexWithoutSelection", FieldEncoding::Index, I(-1), kThree},
                      RefusedCase{"IndexBeyondItems", FieldEncoding::Index, I(3), kThree},
                      RefusedCase{"FlagTwo", FieldEncoding::Flag, I(2), {}},
                      RefusedCase{"NumberNotANumber", FieldEncoding::Number, E("1a"), {}},
                      RefusedCase{"LengthNotANumber", FieldEncoding::Length, E("--"), {}},
                      RefusedCase{"VoltageNotANumber", FieldEncoding::Voltage, E("3,3"), {}},
                      RefusedCase{"SpeedWithoutSelection", FieldEncoding::Speed, I(-1), kSpeeds},
                      RefusedCase{"HeatBeyondItems", FieldEncoding::Heat, I(21), HeatAdjustItems()},
                      RefusedCase{"M07JudgeBeyondItems", FieldEncoding::PaperJudgeM07, I(4), kFour},
                      RefusedCase{"NamedNumberWithoutSelection", FieldEncoding::NamedNumber, I(-1), kProtocols}),
    [](const auto& info) { return info.param.name; });

// VoltageRaw maps 3.3 to 4096. VoltageText shows one decimal without trailing zeros: 1241 × 3.3 /
// 4096 rounds to "1".
TEST(VoltageTest, ThreePointThreeIsFullScaleBothWays) {
  EXPECT_EQ(VoltageRaw(3.3), 4096u);
  EXPECT_EQ(VoltageText(4096), "3.3");
  EXPECT_EQ(VoltageRaw(0), 0u);
  EXPECT_EQ(VoltageText(1241), "1");  // 1.0002 V
}

TEST(VoltageTest, TypedHalvesRoundToEven) {
  // 3.3 / 8192 V is exactly half a raw unit: 0.5 → 0, 1.5 → 2, 2.5 → 2, 3.5 → 4.
  EXPECT_EQ(VoltageRawFromText("0.00040283203125"), 0u);
  EXPECT_EQ(VoltageRawFromText("0.00120849609375"), 2u);
  EXPECT_EQ(VoltageRawFromText("0.00201416015625"), 2u);
  EXPECT_EQ(VoltageRawFromText("0.00281982421875"), 4u);
  EXPECT_EQ(VoltageRawFromText("1.2"), 1489u);  // 1489.45…
  EXPECT_EQ(VoltageRawFromText("3.3"), 4096u);
  // Text that is not a number gives no value rather than 0.
  EXPECT_EQ(VoltageRawFromText("abc"), std::nullopt);
}

// ShownText and ParseShownText undo each other. A combo shows the item text and parses it without
// regard to case, so "B" gives 1. A named number shows the part after '=', and a flag shows its
// digit.
TEST(ShownTextTest, ParsesBackWhatItShows) {
  BlockField combo = MakeField(FieldEncoding::Index, 60);
  EXPECT_EQ(ShownText(combo, I(1), kThree), "b");
  EXPECT_EQ(ParseShownText(combo, "B", kThree), I(1));
  BlockField named = MakeField(FieldEncoding::NamedNumber, 60);
  EXPECT_EQ(ShownText(named, I(1), kProtocols), "TSC");
  EXPECT_EQ(ParseShownText(named, "TSC", kProtocols), I(1));
  BlockField radio = MakeField(FieldEncoding::Flag, 60);
  EXPECT_EQ(ShownText(radio, I(1), {}), "1");
  EXPECT_EQ(ParseShownText(radio, "0", {}), I(0));
}

// Each error names what would be accepted: the combo's items, among them "c", or the range written
// low-high.
TEST(ShownTextTest, RefusesValuesOutsideListsAndRanges) {
  std::string error;
  BlockField combo = MakeField(FieldEncoding::Index, 60);
  EXPECT_FALSE(ParseShownText(combo, "d", kThree, &error));
  EXPECT_NE(error.find("\"c\""), std::string::npos) << error;

  // Here a range turns 90 into an error, while EncodeField holds the same kind of input inside the
  // range, as the 95 → 89 case shows.
  BlockField position = MakeField(FieldEncoding::Number, 60);
  position.range = FieldRange{0, 89};
  EXPECT_FALSE(ParseShownText(position, "90", {}, &error));
  EXPECT_EQ(error, "expected 0-89");
  EXPECT_EQ(ParseShownText(position, "89", {}), E("89"));
  EXPECT_FALSE(ParseShownText(position, "8x", {}, &error));

  // Without a range, a Number accepts 0-255, the values one byte can hold.
  BlockField octet = MakeField(FieldEncoding::Number, 60);
  EXPECT_FALSE(ParseShownText(octet, "256", {}, &error));
  EXPECT_EQ(error, "expected 0-255");

  BlockField voltage = MakeField(FieldEncoding::Voltage, 60, 2);
  voltage.range = FieldRange{0, 3.3};
  EXPECT_FALSE(ParseShownText(voltage, "3.4", {}, &error));
  EXPECT_EQ(error, "expected 0-3.3");

  // maxChars is checked on typed text here, so five characters fail even though EncodeField stores
  // a longer text whole.
  BlockField pin = MakeField(FieldEncoding::Text, 60, 4);
  pin.maxChars = 4;
  EXPECT_FALSE(ParseShownText(pin, "12345", {}, &error));
  EXPECT_EQ(ParseShownText(pin, "1234", {}), E("1234"));

  BlockField radio = MakeField(FieldEncoding::Flag, 60);
  EXPECT_FALSE(ParseShownText(radio, "2", {}, &error));
}

}  // namespace
}  // namespace tarq
