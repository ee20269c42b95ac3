// Settings as Name=Value text: what a form shows, and typed changes that write only their bytes
// or nothing at all.
#include <gtest/gtest.h>

#include <ostream>

#include "BlockTestSupport.h"
#include "params/BlockSettings.h"

namespace tarq {
namespace {

// Checks the Name=Value view of a parameter block: ReadSettings turns a block into the lines a
// form shows, and ApplySettings either writes the assigned fields and the bytes they derive or
// refuses and leaves the block as it was. Bind looks a form up by name and binds its fields with
// one fixed environment, so list texts and speeds are the same in each test. Each test starts from
// test::PatternBlock, whose background bytes make a stray write visible.
std::vector<BoundField> Bind(std::string_view form) {
  ItemEnvironment env;
  // Only the three paper-type keys get wording; any other key comes back as itself, which is where
  // "Black mark" in the read test comes from.
  env.text = [](std::string_view key) {
    if (key == "_PaperType_Label") return std::string("Label");
    if (key == "_PaperType_Receipt") return std::string("Receipt");
    if (key == "_PaperType_BlackMark") return std::string("Black mark");
    return std::string(key);
  };
  env.speeds = {"2", "3", "4", "5"};
  return BindFormFields(*FindBlockForm(form), env);
}

// Takes the first line with that name; "<missing>" tells a name absent from the lines apart from
// an empty value.
std::string ValueOf(const std::vector<SettingLine>& lines, std::string_view name) {
  for (const SettingLine& line : lines) {
    if (line.name == name) return line.value;
  }
  return "<missing>";
}

TEST(BlockSettingsTest, ReadShowsWhatTheFormShows) {
  ParamBlock block = test::PatternBlock();
  test::Put(block, 34, {12});
  test::Put(block, 59, {3});
  test::Put(block, 70, {0x20, 0x03});
  test::Put(block, 100, {1});
  test::Put(block, 126, {4});
  test::Put(block, 128, {251, 255});
  // M02_Deruvuz is a separate form from M02: LabelMaxLength, which M02 accepts below, is not among
  // its lines.
  const auto lines = ReadSettings(Bind("M02_Deruvuz"), block);
  EXPECT_EQ(ValueOf(lines, "Density"), "12");
  EXPECT_EQ(ValueOf(lines, "JudgePaperMode"), "Black mark");
  EXPECT_EQ(ValueOf(lines, "ReprintWhenError"), "1");
  EXPECT_EQ(ValueOf(lines, "PrintSpeed"), "4");
  EXPECT_EQ(ValueOf(lines, "HeatAdj"), "-5");
  EXPECT_EQ(ValueOf(lines, "LabelMaxLength"), "<missing>");  // not a field of this form
  EXPECT_EQ(ValueOf(lines, "IP1"), std::to_string(block[88]));
}

TEST(BlockSettingsTest, SetWritesOnlyTheAssignedFieldsAndWhatTheyDerive) {
  const ParamBlock before = test::PatternBlock();
  ParamBlock block = before;
  const ApplyResult result =
      ApplySettings(Bind("M02"), {"Density=4", "JudgePaperMode=receipt", "LabelMaxLength=500"}, block);
  ASSERT_TRUE(result.ok) << result.error;
  // Every byte is compared, 254 and 255 included, so the checksum bytes must stay as they were.
  for (std::size_t i = 0; i < block.size(); ++i) {
    int want = before[i];
    if (i == 34) want = 4;
    if (i == 58) want = 0;  // continuous
    if (i == 59) want = 2;
    // Bytes 70 and 71, read low byte first, give 160 + 15 × 256 = 4000.
    if (i == 70) want = 160;
    if (i == 71) want = 15;
    EXPECT_EQ(block[i], want) << "byte " << i;
  }
}

struct RefusedCase {
  std::string name;
  std::string form;
  std::vector<std::string> assignments;
  std::string errorPart;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedSettingsTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedSettingsTest, WritesNothing) {
  const RefusedCase& c = GetParam();
  const ParamBlock before = test::PatternBlock();
  ParamBlock block = before;
  // All or nothing: several cases put a valid assignment before the bad one, and the block must
  // still equal the original.
  const ApplyResult result = ApplySettings(Bind(c.form), c.assignments, block);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find(c.errorPart), std::string::npos) << result.error;
  EXPECT_EQ(block, before);
}

INSTANTIATE_TEST_SUITE_P(
    Assignments, RefusedSettingsTest,
    ::testing::Values(
        RefusedCase{"UnknownName", "M02", {"Density=1", "Speed=3"}, "unknown setting Speed"},
        RefusedCase{"FieldOfAnotherForm", "M02", {"PrintSpeed=3"}, "unknown setting PrintSpeed"},
        RefusedCase{"DensityOutsideList", "M02", {"Density=5"}, "Density=5"},
        RefusedCase{"LengthAboveRange", "M02", {"Density=1", "LabelMaxLength=501"}, "expected 0-500"},
        RefusedCase{"OctetAbove255", "M02", {"IP1=256"}, "expected 0-255"},
        RefusedCase{"PositionAbove89", "M01_Deruvuz", {"PrintToStop=90"}, "expected 0-89"},
        RefusedCase{"RadioNotZeroOrOne", "M01_Deruvuz", {"PowerProtect=2"}, "expected 0 or 1"},
        RefusedCase{"MissingEquals", "M01_Deruvuz", {"Density"}, "expected Name=Value"},
        RefusedCase{"VoltageAbove3Point3", "M07", {"VoltageBetweenLabelGap=3.4"}, "expected 0-3.3"},
        RefusedCase{"LengthBelow38", "M07", {"LabelMinLength=37"}, "expected 38-400"}),
    [](const auto& info) { return info.param.name; });

TEST(BlockSettingsTest, LaterAssignmentOfTheSameNameWins) {
  ParamBlock block = test::PatternBlock();
  ASSERT_TRUE(ApplySettings(Bind("M07"), {"Density=3", "Density=9"}, block).ok);
  EXPECT_EQ(block[34], 9);
}

}  // namespace
}  // namespace tarq
