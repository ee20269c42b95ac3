// Numbers the program reads and writes for itself are the same under every system locale: here
// under a decimal-comma one (German), where the C functions read "1.5" as 1 and write "1,5".
#include "core/Numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace tarq {
namespace {

class DecimalCommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
      GTEST_FAIL() << "the de_DE.UTF-8 locale is missing (scripts/setup.sh generates it)";
    }
    // The locale is in force: the C function reads the decimal comma.
    ASSERT_EQ(std::strtod("1.5", nullptr), 1.0);
  }
  void TearDown() override { std::setlocale(LC_ALL, previous_.c_str()); }
  std::string previous_;
};

TEST_F(DecimalCommaLocale, ParseDecimalReadsThePoint) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"1.5", 1.5}, {"-0.25", -0.25}, {"+3", 3.0}, {"3.", 3.0}, {".5", 0.5}, {"10", 10.0},
      {"1,5", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt}, {"1.2.3", std::nullopt},
      {"1e5", std::nullopt}, {" 1", std::nullopt}, {"nan", std::nullopt}};
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseDecimal(text), value) << text;
}

TEST_F(DecimalCommaLocale, FormatDecimalWritesThePointInItsShortestForm) {
  EXPECT_EQ(FormatDecimal(2.54), "2.54");
  EXPECT_EQ(FormatDecimal(4294967.295), "4294967.295");
  EXPECT_EQ(FormatDecimal(0.003), "0.003");
  EXPECT_EQ(FormatDecimal(100.0), "100");
  EXPECT_EQ(FormatDecimal(-1.5), "-1.5");
}

}  // namespace
}  // namespace tarq
