// The rules of the numbered-key forms: capabilities by model group, the M14 speed range, the
// value encodings of keys 206 and 208, the M01P lists, checks and text helpers.
#include <gtest/gtest.h>

#include <map>
#include <ostream>

#include "params/NumberedKeys.h"

namespace tarq {
namespace {

using Lists = std::map<std::string, std::string, std::less<>>;

// Builds a ModelContext from copied maps; the std::less<> comparator lets find take the
// string_view argument directly, and an unknown permission code yields 0.
ModelContext Context(std::string base, std::string listed, Lists groups, Lists catalog = {},
                     std::map<std::string, int, std::less<>> permissions = {}) {
  ModelContext context;
  context.baseName = std::move(base);
  context.listedName = std::move(listed);
  context.group = [groups](std::string_view name) {
    auto it = groups.find(name);
    return it == groups.end() ? std::string() : it->second;
  };
  context.catalog = [catalog](std::string_view name) {
    auto it = catalog.find(name);
    return it == catalog.end() ? std::string() : it->second;
  };
  context.permission = [permissions](std::string_view code) {
    auto it = permissions.find(code);
    return it == permissions.end() ? 0 : it->second;
  };
  return context;
}

// Turns each int into one char, so values such as 0x00 and 0xFF become single bytes; a string
// literal would stop at the first zero byte.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

// --- Capabilities ---

TEST(NumberedKeys, ReleasePaperCapabilityByGroups) {
  // Either name may appear in ReleasePaperKeyModels, but the excluded group takes precedence when
  // it names the listed name.
  const Lists groups = {{"ReleasePaperExcludedModels", ",Listed X,"},
                        {"ReleasePaperKeyModels", ",Base A,Listed B,Listed X,"}};
  EXPECT_TRUE(ReleasePaperCapable(Context("Base A", "Other", groups)));
  EXPECT_TRUE(ReleasePaperCapable(Context("Other", "Listed B", groups)));
  EXPECT_FALSE(ReleasePaperCapable(Context("Base A", "Listed X", groups)));  // excluded wins
  EXPECT_FALSE(ReleasePaperCapable(Context("Other", "Another", groups)));
  // Membership needs the surrounding commas.
  EXPECT_FALSE(ReleasePaperCapable(Context("Base", "Listed", groups)));
}

// M14_WithBT in the catalog is matched only against the base name, and M14BluetoothModels only
// against the listed name, so swapping the names loses both matches.
TEST(NumberedKeys, BluetoothByCatalogBaseNameOrGroupListedName) {
  const Lists catalog = {{"M14_WithBT", ",B1,"}};
  const Lists groups = {{"M14BluetoothModels", ",L2,"}};
  EXPECT_TRUE(M14BluetoothCapable(Context("B1", "x", groups, catalog)));
  EXPECT_TRUE(M14BluetoothCapable(Context("x", "L2", groups, catalog)));
  EXPECT_FALSE(M14BluetoothCapable(Context("L2", "B1", groups, catalog)));
}

// The maximum is 127 unless the listed name is in ReleasePaperLongRangeModels or permission
// 0135000052 is granted, either of which raises it to 255.
TEST(NumberedKeys, ReleasePaperMaximumFollowsGroupOrFeature) {
  EXPECT_EQ(ReleasePaperMaximumFor(Context("a", "L", {})), 127);
  EXPECT_EQ(ReleasePaperMaximumFor(Context("a", "L", {{"ReleasePaperLongRangeModels", ",L,"}})), 255);
  EXPECT_EQ(ReleasePaperMaximumFor(Context("a", "L", {}, {}, {{"0135000052", 1}})), 255);
}

// --- M14 speed range ---

struct SpeedCase {
  // Model names and groups, whether speed permission 0123000053 is granted, the maximum and
  // minimum the printer reports, the expected speed items, and whether the printer was queried.
  std::string name;
  std::string base;
  std::string listed;
  Lists groups;
  bool feature;
  std::pair<std::string, std::string> printer;  // max, min
  std::vector<std::string> items;
  bool asked;
};
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }

class M14SpeedTest : public ::testing::TestWithParam<SpeedCase> {};

// The query callback only records that it ran; in these cases it runs only when the permission is
// granted and no speed group names the model.
TEST_P(M14SpeedTest, ItemsAndPrinterQuery) {
  const SpeedCase& c = GetParam();
  std::map<std::string, int, std::less<>> permissions;
  if (c.feature) permissions["0123000053"] = 1;
  bool asked = false;
  const SpeedRange range = M14SpeedRange(Context(c.base, c.listed, c.groups, {}, permissions), [&] {
    asked = true;
    return c.printer;
  });
  EXPECT_EQ(M14SpeedItems(range), c.items);
  EXPECT_EQ(asked, c.asked);
}

// The items shown when neither groups nor the printer set a range.
const std::vector<std::string> kDesign = {"4", "5", "6", "7"};

// A max-six group with min-two gives 2 to 6; a listed max-five group overrides max-six, a base
// max-five group counts only without another max group, and min-two alone changes nothing; printer
// limits count only when both are whole numbers and the maximum is not below the minimum.
INSTANTIATE_TEST_SUITE_P(
    Ranges, M14SpeedTest,
    ::testing::Values(
        SpeedCase{"NoGroupNoFeatureKeepsDesignItems", "m", "l", {}, false, {"9", "1"}, kDesign, false},
        // A minimum group alone does not refill the combo.
        SpeedCase{"MinimumGroupAloneKeepsDesignItems", "m", "l", {{"M14MinSpeed2Models", ",m,"}},
                  false, {}, kDesign, false},
        SpeedCase{"MaxSixWithMinimumTwo", "m", "l",
                  {{"M14MinSpeed2Models", ",m,"}, {"M14MaxSpeed6Models", ",l,"}}, false, {},
                  {"2", "3", "4", "5", "6"}, false},
        SpeedCase{"ListedMaxFiveOverridesSix", "m", "l",
                  {{"M14MaxSpeed6Models", ",m,"}, {"M14MaxSpeed5ListedModels", ",l,"}}, false, {},
                  {"4", "5"}, false},
        SpeedCase{"BaseMaxFiveOnlyWhenNoOtherGroup", "m", "l",
                  {{"M14MaxSpeed6Models", ",m,"}, {"M14MaxSpeed5Models", ",m,"}}, false, {},
                  {"4", "5", "6"}, false},
        SpeedCase{"BaseMaxFive", "m", "l", {{"M14MaxSpeed5Models", ",m,"}}, true, {"9", "1"},
                  {"4", "5"}, false},
        SpeedCase{"ListedMinimumGroupByEitherName", "m", "l",
                  {{"M14MinSpeed2ListedModels", ",m,"}, {"M14MaxSpeed5Models", ",m,"}}, false, {},
                  {"2", "3", "4", "5"}, false},
        SpeedCase{"PrinterLimitsUsed", "m", "l", {}, true, {"6", "2"},
                  {"2", "3", "4", "5", "6"}, true},
        SpeedCase{"PrinterMaximumBelowMinimumIgnored", "m", "l", {}, true, {"3", "5"}, kDesign, true},
        SpeedCase{"PrinterNonNumberIgnored", "m", "l", {}, true, {"6", ""}, kDesign, true},
        SpeedCase{"PrinterTextWithUnitIgnored", "m", "l", {}, true, {"6ips", "2"}, kDesign, true}),
    [](const auto& info) { return info.param.name; });

// --- M14 values ---

TEST(NumberedKeys, DetectionModeMapsBothWays) {
  // Keys 1 and 2 swap places as items 2 and 1, key 0 stays item 0, and any other key gives no
  // item; the loop checks each item survives the round trip.
  EXPECT_EQ(M14DetectItemFromKey(0), 0);
  EXPECT_EQ(M14DetectItemFromKey(1), 2);
  EXPECT_EQ(M14DetectItemFromKey(2), 1);
  EXPECT_EQ(M14DetectItemFromKey(3), std::nullopt);
  for (int item = 0; item < 3; ++item) EXPECT_EQ(M14DetectItemFromKey(M14DetectKeyFromItem(item)), item);
  EXPECT_EQ(M14DetectKeyFromItem(1), 2);
}

// Stop positions are stored at 8 dots per millimetre in a 16-bit word read as signed: 0xFFB0 is
// −80 dots, or −10 mm; −15 dots is −1.875 mm and truncates to −1.
TEST(NumberedKeys, StopPositionInDotsTruncatesTowardZero) {
  EXPECT_EQ(M14StopMillimetres(static_cast<std::uint16_t>(-80)), -10);
  EXPECT_EQ(M14StopMillimetres(80), 10);
  EXPECT_EQ(M14StopMillimetres(static_cast<std::uint16_t>(-15)), -1);  // −1.875 → −1
  EXPECT_EQ(M14StopMillimetres(15), 1);
  EXPECT_EQ(M14StopDots(-10), -80);
}

// --- M01P print stop position ---

struct StopCase {
  // The stop rules, the value typed, the value passed to the word sender, the word the printer
  // then holds, and that word read back.
  std::string name;
  M01PStopRules rules;
  int typed;
  int written;            // the value handed to the word sender
  std::uint16_t stored;   // the word the printer then holds
  int readBack;           // what that word reads back as
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class M01PStopTest : public ::testing::TestWithParam<StopCase> {};

// The case names pair {false, true} with the raw rule and {true, false} with the plain one; under
// the raw rule, and under neither, a typed −1 is sent as −2 and −99 as −100, while the plain rule
// sends −1 unchanged.
TEST_P(M01PStopTest, WrittenValueAndReadBack) {
  const StopCase& c = GetParam();
  EXPECT_EQ(M01PStopToKey(c.typed, c.rules), c.written);
  EXPECT_EQ(M01PStopFromKey(c.stored, c.rules), c.readBack);
}

// stored: raw models take the two's complement (−2 → FE FF), others the plain form (−2 → FE 00).
INSTANTIATE_TEST_SUITE_P(
    Models, M01PStopTest,
    ::testing::Values(
        StopCase{"RawMinusOne", {false, true}, -1, -2, 0xFFFE, -1},
        StopCase{"RawFive", {false, true}, 5, 5, 5, 5},
        StopCase{"RawMinusNinetyNine", {false, true}, -99, -100, 0xFF9C, -99},
        StopCase{"RawNinetyNine", {false, true}, 99, 99, 99, 99},
        // Neither group: a negative position goes out as its low byte and a zero byte.
        StopCase{"OtherMinusOne", {false, false}, -1, -2, 0x00FE, 254 - 65535},
        StopCase{"PlainMinusOne", {true, false}, -1, -1, 0x00FF, 255},
        StopCase{"PlainAndRawMinusOne", {true, true}, -1, -1, 0xFFFF, -1},
        StopCase{"PlainTwelve", {true, false}, 12, 12, 12, 12}),
    [](const auto& info) { return info.param.name; });

// Under the raw rule 65534 reads as 65534 − 65535 = −1, 99 stays 99, and 100 reads as 100 − 65535;
// under the plain rule 65535 reads as −1.
TEST(NumberedKeys, M01PStopReadsStoredValues) {
  const M01PStopRules raw{false, true};
  EXPECT_EQ(M01PStopFromKey(65534, raw), -1);
  EXPECT_EQ(M01PStopFromKey(99, raw), 99);
  EXPECT_EQ(M01PStopFromKey(100, raw), 100 - 65535);
  EXPECT_EQ(M01PStopFromKey(65535, M01PStopRules{true, false}), -1);
}

// Both groups are matched against the base name, so a listed name of "P" does not make the plain
// rule apply.
TEST(NumberedKeys, M01PStopRulesFromGroups) {
  const Lists groups = {{"M01PPlainStopModels", ",P,"}, {"M01PRawStopModels", ",R,"}};
  EXPECT_TRUE(M01PStopRulesFor(Context("P", "x", groups)).plain);
  EXPECT_FALSE(M01PStopRulesFor(Context("P", "x", groups)).raw);
  EXPECT_TRUE(M01PStopRulesFor(Context("R", "x", groups)).raw);
  EXPECT_FALSE(M01PStopRulesFor(Context("x", "P", groups)).plain);
}

// An index from 0 up to one less than the count is kept; anything outside that range, negative
// included, selects item 0.
TEST(NumberedKeys, ItemIndexOutsideTheListSelectsTheFirst) {
  EXPECT_EQ(ItemIndexOrFirst(3, 4), 3);
  EXPECT_EQ(ItemIndexOrFirst(4, 4), 0);
  EXPECT_EQ(ItemIndexOrFirst(-1, 4), 0);
}

// --- M01P lists and checks ---

std::string Echo(std::string_view key) { return "<" + std::string(key) + ">"; }

// Each entry is "value=text" with the text translated from a key; the reprint list puts 1 before
// 0, and the paper-type keys run _11, _13, _12.
TEST(NumberedKeys, M01PListsInOrder) {
  EXPECT_EQ(M01PReprintList(Echo),
            (std::vector<std::string>{"1=<Lang_All_00210107_11>", "0=<Lang_All_00210108_11>"}));
  EXPECT_EQ(M01PPaperTypeList(Echo),
            (std::vector<std::string>{"0=<Lang_All_00210094_11>", "1=<Lang_All_00210094_13>",
                                      "2=<Lang_All_00210094_12>"}));
}

// Surrounding spaces are trimmed and 8 to 999 is accepted; empty text, trailing letters and
// out-of-range numbers are rejected. The support text shows the range and unit, then one of two
// keys depending on the flag.
TEST(NumberedKeys, BlackMarkHeightRange) {
  EXPECT_EQ(BlackMarkHeight("8"), 8);
  EXPECT_EQ(BlackMarkHeight(" 999 "), 999);
  EXPECT_EQ(BlackMarkHeight("7"), std::nullopt);
  EXPECT_EQ(BlackMarkHeight("1000"), std::nullopt);
  EXPECT_EQ(BlackMarkHeight(""), std::nullopt);
  EXPECT_EQ(BlackMarkHeight("12a"), std::nullopt);
  EXPECT_EQ(BlackMarkSupportText(true, Echo),
            "8~999<Lang_All_00210105_11> (<Lang_Pos_00010004_11>)");
  EXPECT_EQ(BlackMarkSupportText(false, Echo),
            "8~999<Lang_All_00210105_11> (<Lang_Pos_00010003_11>)");
}

// --- Lists and texts ---

TEST(NumberedKeys, NameValueLookups) {
  // Lookups split each entry at its first "="; both directions match exactly and by case, an entry
  // without "=" such as "x" is tolerated, and FindExactItem returns −1 when "05" matches no item
  // literally.
  const std::vector<std::string> list = {"0=Off", "1=1", "16=16 : Multilingual : CP_850", "x"};
  EXPECT_EQ(ValueOfName(list, "16"), "16 : Multilingual : CP_850");
  EXPECT_EQ(ValueOfName(list, "1"), "1");
  EXPECT_EQ(ValueOfName(list, "437"), std::nullopt);
  EXPECT_EQ(NameOfValue(list, "Off"), "0");
  EXPECT_EQ(NameOfValue(list, "off"), std::nullopt);
  EXPECT_EQ(FindExactItem({"4", "5", "6"}, "5"), 1);
  EXPECT_EQ(FindExactItem({"4", "5", "6"}, "05"), -1);
}

// Placeholders are filled once, so a replacement containing "{0}" stays as it is. Text is reduced
// to one byte per character: é becomes 0xE9, while characters beyond one byte and cut sequences
// become "?". HexText writes upper-case, space-separated byte pairs.
TEST(NumberedKeys, TextHelpers) {
  EXPECT_EQ(FillPlaceholders("{0} must be {1}~{2}, {0}", {"H", "8", "999"}), "H must be 8~999, H");
  EXPECT_EQ(FillPlaceholders("{0}", {"{0}"}), "{0}");  // a replacement is not replaced again
  EXPECT_EQ(WholeNumber(" -10 "), -10);
  EXPECT_EQ(WholeNumber("-"), std::nullopt);
  EXPECT_EQ(SingleByteText("Ab-1"), "Ab-1");
  EXPECT_EQ(SingleByteText("\xC3\xA9"), "\xE9");   // é
  EXPECT_EQ(SingleByteText("\xE4\xB8\xAD" "a"), "?a");  // a Chinese character
  EXPECT_EQ(SingleByteText("\xC3"), "?");             // cut sequence
  EXPECT_EQ(HexText(Bytes({0x1B, 0x0A, 0xFF})), "1B 0A FF");
}

}  // namespace
}  // namespace tarq
