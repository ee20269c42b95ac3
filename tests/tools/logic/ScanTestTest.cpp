// The scan test: the start checks of the width, the label job made of a scanner's reply, and one
// cycle against the printer emulator with and without a scanner.
#include <gtest/gtest.h>

#include "device/mdlDevBasePrt.h"
#include "PrintToolsEmulator.h"
#include "tools/ScanTest.h"

namespace tarq {
namespace {

TEST(ScanWidth, AcceptsUpTo108AndRefusesLargerOrIllegalWidths) {
  struct Case {
    const char* width;
    std::string error;
  };
  const Case cases[] = {
      {"108", ""},          {" 50 ", ""},
      {"109", "打印宽度不能超过108mm"}, {"1000", "打印宽度不能超过108mm"},
      {"12a", "打印宽度输入非法"},    {"", "打印宽度输入非法"},
      {"1.5", "打印宽度输入非法"},
      // No label is zero or less wide: "SIZE -5 mm" would be sent as it stands.
      {"-5", "打印宽度输入非法"},       {"0", "打印宽度输入非法"},
      {"+50", ""},          {"0030", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(ScanWidthError(c.width), c.error);
  }
}

TEST(ScanJob, EachPieceBetweenLineEndsIsOneTextLine) {
  EXPECT_EQ(ComposeScanJob("ABC\r\n123\r\n", "50", "30"),
            "CLS\r\nSIZE 50 mm,30 mm\r\nTEXT 10,10,\"9\",0,50,50,\"ABC\"\r\n"
            "TEXT 10,50,\"9\",0,50,50,\"123\"\r\nTEXT 10,90,\"9\",0,50,50,\"\"\r\nPRINT 1\r\n");
  // Zero bytes are dropped; the height goes in as typed.
  EXPECT_EQ(ComposeScanJob(std::string("A\0B", 3), "40", "x"),
            "CLS\r\nSIZE 40 mm,x mm\r\nTEXT 10,10,\"9\",0,50,50,\"AB\"\r\nPRINT 1\r\n");
  // A scanned quote, lone line end or escape would end the TEXT command early and run what
  // follows as commands: each is printed as "?".
  EXPECT_EQ(ComposeScanJob("a\"\nZZZDFUMODE\x1B!R\r\n", "40", "30"),
            "CLS\r\nSIZE 40 mm,30 mm\r\nTEXT 10,10,\"9\",0,50,50,\"a??ZZZDFUMODE?!R\"\r\n"
            "TEXT 10,50,\"9\",0,50,50,\"\"\r\nPRINT 1\r\n");
}

class ScanCycle : public test::PrintToolsEmulator {};

TEST_F(ScanCycle, ScannerReplyIsPrintedAsOneJob) {
  Select("Zephal M250", "M19 BT", kFamilyTspl);
  EXPECT_TRUE(RunScanCycle("50", "30"));
  const std::string trigger = test::kKv + "do \"scan_trigger\"\r\n";
  ASSERT_EQ(trigger.size(), 26u);
  const std::string expected = trigger +
      "CLS\r\nSIZE 50 mm,30 mm\r\nTEXT 10,10,\"9\",0,50,50,\"ABC\"\r\n"
      "TEXT 10,50,\"9\",0,50,50,\"123\"\r\nTEXT 10,90,\"9\",0,50,50,\"\"\r\nPRINT 1\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

TEST_F(ScanCycle, PrinterWithoutScannerGivesNoResultAndNoJob) {
  Select("M02", "M19 BT", kFamilyTspl);
  EXPECT_FALSE(RunScanCycle("50", "30"));
  const std::string trigger = test::kKv + "do \"scan_trigger\"\r\n";
  EXPECT_EQ(ReceivedOnce(trigger), trigger);
}

TEST_F(ScanCycle, PortThatDoesNotOpenGivesNoResult) {
  SelectSilentPort("M19 BT");
  EXPECT_FALSE(RunScanCycle("50", "30"));
}

}  // namespace
}  // namespace tarq
