// The four layout tables against blocks built byte by byte: where each field is read, what it
// shows, and which bytes an edit writes.
#include <gtest/gtest.h>

#include <ostream>

#include <map>
#include <set>

#include "BlockTestSupport.h"
#include "params/BlockLayouts.h"

namespace tarq {
namespace {

using test::PatternBlock;
using test::Put;
using test::PutText;

// With no text lookup set, item texts in the tables below are the language keys themselves.
ItemEnvironment TestEnvironment() {
  ItemEnvironment env;  // language keys stand for their own texts
  env.speeds = {"2", "3", "4", "5", "6"};
  env.protocols = {"0=ESC words", "1=TSPL words"};
  return env;
}

// Holds a test label, a layout and field id, the first byte written, the raw byte values and the
// text the field must show.
struct ReadCase {
  std::string name;
  BlockLayout layout;
  std::string_view id;
  std::size_t offset;
  std::vector<int> bytes;
  std::string shown;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class LayoutReadTest : public ::testing::TestWithParam<ReadCase> {};

// Writes the case's bytes over PatternBlock at the given offset, then decodes and formats the
// field with its resolved items.
TEST_P(LayoutReadTest, ShowsTheStoredValue) {
  const ReadCase& c = GetParam();
  const BlockField* field = FindLayoutField(c.layout, c.id);
  ASSERT_NE(field, nullptr) << c.id;
  ParamBlock block = PatternBlock();
  for (std::size_t i = 0; i < c.bytes.size(); ++i) block[c.offset + i] = static_cast<std::uint8_t>(c.bytes[i]);
  const auto items = ResolveItems(*field, TestEnvironment());
  EXPECT_EQ(ShownText(*field, DecodeField(*field, block, items), items), c.shown);
}

// Returns the text's bytes padded with zeros to the given size. Longer text is cut off at that
// size.
std::vector<int> Chars(std::string_view text, std::size_t size) {
  std::vector<int> bytes(size, 0);
  for (std::size_t i = 0; i < text.size() && i < size; ++i) bytes[i] = static_cast<unsigned char>(text[i]);
  return bytes;
}

using L = BlockLayout;

// HeatAdj is read as a signed little-endian 16-bit value: 255 × 256 + 246 = 65526, which is −10. A
// stored 9 in PowerProtect shows as "1", and BaudRate index 4 shows "115200".
INSTANTIATE_TEST_SUITE_P(
    M01, LayoutReadTest,
    ::testing::Values(
        ReadCase{"PrintToStop", L::M01, "PrintToStop", 8, {45}, "45"},
        ReadCase{"HOrigin", L::M01, "HOrigin", 12, {3}, "3"},
        ReadCase{"VOrigin", L::M01, "VOrigin", 14, {89}, "89"},
        ReadCase{"BaudRate", L::M01, "BaudRate", 52, {4}, "115200"},
        ReadCase{"Density", L::M01, "Density", 57, {15}, "15"},
        ReadCase{"Codepage", L::M01, "Codepage", 58, {16}, "WPC1252"},
        ReadCase{"DetectMode", L::M01, "DetectMode", 60, {2}, "FormParaSet_M13_cmbDetectMode_Item3"},
        ReadCase{"BuzzerSound", L::M01, "BuzzerSound", 68, {3}, "3"},
        ReadCase{"BackLight", L::M01, "BackLight", 69, {1}, "1"},
        ReadCase{"ReprintWhenError", L::M01, "ReprintWhenError", 76, {1}, "1"},
        ReadCase{"PrintSpeed", L::M01, "PrintSpeed", 78, {5}, "5"},
        ReadCase{"SenserLoaction", L::M01, "SenserLoaction", 79, {1}, "FormParaSet_M01_cmbSenserLoaction_Item2"},
        ReadCase{"PrintReprint", L::M01, "PrintReprint", 80, {0}, "0"},
        ReadCase{"PowerProtect", L::M01, "PowerProtect", 81, {9}, "1"},
        ReadCase{"StopPrint", L::M01, "StopPrint", 82, {200}, "200"},
        ReadCase{"HeatAdj", L::M01, "HeatAdj", 84, {246, 255}, "-10"},
        ReadCase{"BTName", L::M01, "BTName", 215, Chars("PRT-01", 16), "PRT-01"},
        ReadCase{"BTPWD", L::M01, "BTPWD", 231, Chars("1234", 4), "1234"},
        ReadCase{"SimplePairing", L::M01, "SimplePairing", 236, {1}, "1"}),
    [](const auto& info) { return info.param.name; });

// LabelMaxLength 0x0640 = 1600 shows as 200, so lengths are stored in eighths. A JudgePaperMode
// byte of 0 shows no text.
INSTANTIATE_TEST_SUITE_P(
    M02, LayoutReadTest,
    ::testing::Values(
        ReadCase{"Density", L::M02, "Density", 34, {3}, "3"},
        ReadCase{"Codepage", L::M02, "Codepage", 55, {46}, "WPC1251(Cyrillic)"},
        ReadCase{"JudgeBlackMark", L::M02, "JudgePaperMode", 59, {3}, "_PaperType_BlackMark"},
        ReadCase{"JudgeNone", L::M02, "JudgePaperMode", 59, {0}, ""},
        ReadCase{"LabelMaxLength", L::M02, "LabelMaxLength", 70, {0x40, 0x06}, "200"},
        ReadCase{"PrintType", L::M02, "PrintType", 76, {1}, "1"},
        ReadCase{"AutoPosition", L::M02, "AutoPosition", 83, {1}, "1"},
        ReadCase{"DHCP", L::M02, "DHCP", 84, {1}, "FormParaSet_M02_cmbDHCP_Item2"},
        ReadCase{"IP1", L::M02, "IP1", 88, {192}, "192"},
        ReadCase{"IP4", L::M02, "IP4", 91, {50}, "50"},
        ReadCase{"Subnet1", L::M02, "Subnet1", 92, {255}, "255"},
        ReadCase{"Gateway4", L::M02, "Gateway4", 99, {254}, "254"},
        ReadCase{"ReprintWhenError", L::M02, "ReprintWhenError", 100, {0}, "0"},
        ReadCase{"SmallLabel", L::M02, "SmallLabel", 101, {1}, "1"},
        ReadCase{"StopPrint", L::M02, "StopPrint", 104, {30}, "30"},
        ReadCase{"PrintSpeed", L::M02, "PrintSpeed", 126, {3}, "3"},
        ReadCase{"HeatAdj", L::M02, "HeatAdj", 128, {10, 0}, "10"}),
    [](const auto& info) { return info.param.name; });

// MarkMaxLength 0x0320 = 800 shows as 100 and LabelMinLength 160 shows as 20. HeatAdj 255 × 256 +
// 206 = 65486 reads as −50. StopBits index 1 shows "2".
INSTANTIATE_TEST_SUITE_P(
    M50, LayoutReadTest,
    ::testing::Values(
        ReadCase{"BaudRate", L::M50, "BaudRate", 4, {2}, "38400"},
        ReadCase{"BTNameM22", L::M50, "BTName_M22", 9, Chars("NAME22", 16), "NAME22"},
        ReadCase{"BTPWDM17", L::M50, "BTPWD_M17", 20, Chars("5678", 4), "5678"},
        ReadCase{"BTPWDM22", L::M50, "BTPWD_M22", 25, Chars("4321", 4), "4321"},
        ReadCase{"PairingM22", L::M50, "SimplePairing_M22", 31, {1}, "1"},
        ReadCase{"Density", L::M50, "Density", 34, {7}, "7"},
        ReadCase{"Codepage", L::M50, "Codepage", 55, {59}, "ISO-8859-1(West Europe)"},
        ReadCase{"InternationalCharacter", L::M50, "InternationalCharacter", 56, {15}, "China"},
        ReadCase{"PaperType", L::M50, "JudgePaperMode", 58, {2}, "_PaperType_BlackMark"},
        ReadCase{"ProtocolType", L::M50, "ProtocolType", 61, {1}, "TSPL words"},
        ReadCase{"MarkMaxLength", L::M50, "MarkMaxLength", 68, {0x20, 0x03}, "100"},
        ReadCase{"LabelMaxLength", L::M50, "LabelMaxLength", 70, {0x60, 0x09}, "300"},
        ReadCase{"PrintType", L::M50, "PrintType", 76, {0}, "0"},
        ReadCase{"AutoPosition", L::M50, "AutoPosition", 83, {1}, "1"},
        ReadCase{"DHCP", L::M50, "DHCP", 84, {1}, "OFF"},
        ReadCase{"Gateway1", L::M50, "Gateway1", 96, {10}, "10"},
        ReadCase{"ReprintWhenError", L::M50, "ReprintWhenError", 100, {1}, "1"},
        ReadCase{"SmallLabel", L::M50, "SmallLabel", 101, {0}, "0"},
        ReadCase{"Parity", L::M50, "Parity", 105, {2}, "EVEN"},
        ReadCase{"StopBits", L::M50, "StopBits", 107, {1}, "2"},
        ReadCase{"PrintReprint", L::M50, "PrintReprint", 113, {1}, "1"},
        ReadCase{"StopPrint", L::M50, "StopPrint", 114, {60}, "60"},
        ReadCase{"HeatAdj", L::M50, "HeatAdj", 130, {206, 255}, "-50"},
        ReadCase{"PrintSpeed", L::M50, "PrintSpeed", 132, {6}, "6"},
        ReadCase{"LabelMinLength", L::M50, "LabelMinLength", 134, {160, 0}, "20"},
        ReadCase{"PairingM17", L::M50, "SimplePairing_M17", 162, {1}, "1"},
        ReadCase{"BTNameM17", L::M50, "BTName_M17", 199, Chars("NAME17", 16), "NAME17"}),
    [](const auto& info) { return info.param.name; });

// LabelMinLength 0x0130 = 304 shows as 38. The voltage bytes {0, 16} form 4096, which shows as
// "3.3". HeatAdj {251, 255} reads as −5.
INSTANTIATE_TEST_SUITE_P(
    M07, LayoutReadTest,
    ::testing::Values(
        ReadCase{"BaudRate", L::M07, "BaudRate", 4, {0}, "9600"},
        ReadCase{"BTName", L::M07, "BTName", 10, Chars("M19PRINTR", 10), "M19PRINTR"},
        ReadCase{"BTPWD", L::M07, "BTPWD", 20, Chars("0000", 4), "0000"},
        ReadCase{"Density", L::M07, "Density", 34, {15}, "15"},
        ReadCase{"Codepage", L::M07, "Codepage", 55, {0}, "Default"},
        ReadCase{"InternationalCharacter", L::M07, "InternationalCharacter", 56, {8}, "Japan"},
        ReadCase{"PaperType", L::M07, "PaperType", 58, {1}, "_PaperType_Label"},
        ReadCase{"JudgePaperMode", L::M07, "JudgePaperMode", 59, {2}, "Receipt"},
        ReadCase{"ProtocolType", L::M07, "ProtocolType", 61, {1}, "TSC Protocol"},
        ReadCase{"Voltage", L::M07, "VoltageBetweenLabelGap", 62, {0, 16}, "3.3"},
        ReadCase{"LabelMinLength", L::M07, "LabelMinLength", 64, {0x30, 0x01}, "38"},
        ReadCase{"ValleyThresholdRate", L::M07, "ValleyThresholdRate", 66, {50}, "50"},
        ReadCase{"CharacterMode", L::M07, "CharacterMode", 67, {1}, "FormParaSet_M07_cmbKero2"},
        ReadCase{"MarkMaxLength", L::M07, "MarkMaxLength", 68, {0x80, 0x0C}, "400"},
        ReadCase{"LabelMaxLength", L::M07, "LabelMaxLength", 70, {0x80, 0x0C}, "400"},
        ReadCase{"AutoPosition", L::M07, "AutoPosition", 82, {1}, "1"},
        ReadCase{"HeatAdj", L::M07, "HeatAdj", 90, {251, 255}, "-5"},
        ReadCase{"PrintSpeed", L::M07, "PrintSpeed", 92, {4}, "4"}),
    [](const auto& info) { return info.param.name; });

// Every layout field lies inside the block between the marker and the checksum, and no two fields
// of a layout share a byte unless the layout says so (the PIN inside the M07 name, the M50 PIN
// of one form inside the name of another, the judgement and paper type of the M07 layout).
class LayoutTableTest : public ::testing::TestWithParam<BlockLayout> {};

// Allowed pairs are unordered sets, so a pair matches in either order. The owner map records the
// first field to claim each byte, and any later claimant must form an allowed pair with it.
TEST_P(LayoutTableTest, FieldsStayInsideTheFrameAndOverlapOnlyWhereStated) {
  const std::set<std::set<std::string_view>> allowed = {
      {"BTName", "BTPWD"}, {"BTName_M22", "BTPWD_M17"}, {"PaperType", "JudgePaperMode"}};
  std::map<std::size_t, std::string_view> owner;
  std::set<std::string_view> ids;
  for (const BlockField& field : LayoutFields(GetParam())) {
    EXPECT_TRUE(ids.insert(field.id).second) << "duplicate id " << field.id;
    for (std::size_t byte : FieldBytes(field)) {
      // Field bytes must lie between 1 and 253 inclusive.
      EXPECT_GE(byte, 1u) << field.id;
      EXPECT_LE(byte, 253u) << field.id;
      auto [it, fresh] = owner.emplace(byte, field.id);
      if (!fresh) {
        EXPECT_TRUE(allowed.count({it->second, field.id}))
            << field.id << " and " << it->second << " share byte " << byte;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(All, LayoutTableTest,
                         ::testing::Values(BlockLayout::M01, BlockLayout::M02, BlockLayout::M50,
                                           BlockLayout::M07),
                         [](const auto& info) { return std::string(LayoutName(info.param)); });

// 500 × 8 = 4000 = 0x0FA0, stored little-endian as a low byte of 160 and a high byte of 15.
TEST(LayoutEdgeTest, MaximumLabelLength500IsStoredAs4000) {
  const BlockField* field = FindLayoutField(BlockLayout::M02, "LabelMaxLength");
  ASSERT_NE(field, nullptr);
  ParamBlock block = PatternBlock();
  ASSERT_TRUE(EncodeField(*field, block, FieldValue::Edit("500"), {}));
  EXPECT_EQ(block[70], 160);
  EXPECT_EQ(block[71], 15);
}

// 4096 is stored as 0x00 at byte 62 and 0x10 at byte 63.
TEST(LayoutEdgeTest, M07VoltageOf3Point3IsStoredAs4096AndShownBack) {
  const BlockField* field = FindLayoutField(BlockLayout::M07, "VoltageBetweenLabelGap");
  ASSERT_NE(field, nullptr);
  ParamBlock block = PatternBlock();
  ASSERT_TRUE(EncodeField(*field, block, FieldValue::Edit("3.3"), {}));
  EXPECT_EQ(block[62] | (block[63] << 8), 4096);
  EXPECT_EQ(DecodeField(*field, block, {}).text, "3.3");
}

// The name starts at 215, so the space lands at 217. Reading stops at the space and shows "MY".
TEST(LayoutEdgeTest, BluetoothNameWithSpaceReadsUpToTheSpace) {
  const BlockField* field = FindLayoutField(BlockLayout::M01, "BTName");
  ASSERT_NE(field, nullptr);
  ParamBlock block = PatternBlock();
  ASSERT_TRUE(EncodeField(*field, block, FieldValue::Edit("MY PRINTER"), {}));
  EXPECT_EQ(block[217], ' ');
  EXPECT_EQ(DecodeField(*field, block, {}).text, "MY");
}

// Put writes 7 at byte 58 and 0 at byte 59. The judgement is read from byte 59, so it decodes to
// index −1, and encoding −1 leaves the block unchanged.
TEST(LayoutEdgeTest, M02StoredJudgementZeroShowsNothingAndIsWrittenBackAsZero) {
  const BlockField* field = FindLayoutField(BlockLayout::M02, "JudgePaperMode");
  ASSERT_NE(field, nullptr);
  const auto items = ResolveItems(*field, TestEnvironment());
  ParamBlock block = PatternBlock();
  Put(block, 58, {7, 0});
  const ParamBlock before = block;
  const FieldValue shown = DecodeField(*field, block, items);
  EXPECT_EQ(shown.index, -1);
  ASSERT_TRUE(EncodeField(*field, block, shown, items));
  EXPECT_EQ(block, before);  // 59 stays 0, 58 keeps its 7
}

}  // namespace
}  // namespace tarq
