// The scan test window offscreen against the printer emulator: the start checks, the cycle that
// prints the scanner's reply, and the end after ten cycles without a reply. The timer's ticks are
// called directly, so nothing here waits for time to pass.
#include <QTimer>

#include "device/mdlDevBasePrt.h"
#include "PrintToolFormsFixture.h"
#include "tools/forms/FormScanTest.h"

namespace tarq {
namespace {

// This fixture adds only the trigger line. Each test selects its own model, because the models
// differ in whether a scanner answers.
class ScanTestForm : public test::PrintToolFormsFixture {
 protected:
  // The scanner trigger that each cycle sends once.
  const std::string trigger_ = test::kKv + "do \"scan_trigger\"\r\n";
};

// 109 is one past the 108 mm limit and "12a" is no number. The boxes are expected verbatim, and
// after each refusal the button stays enabled and the timer stays stopped.
TEST_F(ScanTestForm, WidthsBeyond108AndIllegalWidthsAreRefusedBeforeThePortIsUsed) {
  Select("Zephal M250", "M19 BT", kFamilyTspl);
  T_frmScanTest form;
  form.show();
  struct Case {
    const char* width;
    const char* box;
  };
  const Case cases[] = {{"109", "E:打印宽度不能超过108mm"}, {"12a", "E:打印宽度输入非法"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    prompt_->Clear();
    Find<QLineEdit>(&form, "edtPrintWidth")->setText(c.width);
    Click(&form, "btnScanTest");
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
    EXPECT_TRUE(Find<QPushButton>(&form, "btnScanTest")->isEnabled());
    EXPECT_FALSE(Find<QTimer>(&form, "tmrScanTest")->isActive());
  }
  // Neither refusal sent a single byte.
  EXPECT_EQ(Received(), "");
}

// 108 is accepted because it is at the limit, and starting locks the button and runs the timer
// every 100 ms. One tick gets the reply and prints a 108 by 30 mm label. The label has three TEXT
// lines at y 10, 50 and 90 holding "ABC", "123" and an empty text.
TEST_F(ScanTestForm, ScannerReplyIsPrintedAndTheTestEnds) {
  Select("Zephal M250", "M19 BT", kFamilyTspl);
  T_frmScanTest form;
  form.show();
  Find<QLineEdit>(&form, "edtPrintWidth")->setText("108");
  Click(&form, "btnScanTest");
  auto* button = Find<QPushButton>(&form, "btnScanTest");
  auto* timer = Find<QTimer>(&form, "tmrScanTest");
  EXPECT_FALSE(button->isEnabled());
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 100);
  // The timer slot is called directly, so each tick runs at once.
  form.tmrScanTestTimer();
  EXPECT_TRUE(button->isEnabled());
  EXPECT_FALSE(timer->isActive());
  const std::string expected = trigger_ +
      "CLS\r\nSIZE 108 mm,30 mm\r\nTEXT 10,10,\"9\",0,50,50,\"ABC\"\r\n"
      "TEXT 10,50,\"9\",0,50,50,\"123\"\r\nTEXT 10,90,\"9\",0,50,50,\"\"\r\nPRINT 1\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
  EXPECT_TRUE(Boxes().empty());
}

// Ten ticks leave the test running and the eleventh ends it. The bytes hold exactly ten triggers,
// so the ending tick sends none, and no label is printed.
TEST_F(ScanTestForm, SilentScannerEndsTheTestOnTheEleventhTick) {
  Select("M02", "M19 BT", kFamilyTspl);  // no scanner: the trigger is never answered
  T_frmScanTest form;
  form.show();
  Click(&form, "btnScanTest");
  auto* button = Find<QPushButton>(&form, "btnScanTest");
  auto* timer = Find<QTimer>(&form, "tmrScanTest");
  for (int tick = 1; tick <= 10; ++tick) {
    form.tmrScanTestTimer();
    EXPECT_FALSE(button->isEnabled()) << tick;
    EXPECT_TRUE(timer->isActive()) << tick;
  }
  form.tmrScanTestTimer();
  EXPECT_TRUE(button->isEnabled());
  EXPECT_FALSE(timer->isActive());
  std::string triggers;
  for (int i = 0; i < 10; ++i) triggers += trigger_;
  EXPECT_EQ(ReceivedOnce(triggers), triggers);  // ten cycles, no label
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ScanTestForm, PortThatDoesNotOpenIsReportedAndNoTestStarts) {
  // The failure box must start with the error kind, the looked-up open-port text and a colon. The
  // rfind at position 0 checks only that prefix.
  SelectSilentPort("M19 BT");
  T_frmScanTest form;
  form.show();
  Click(&form, "btnScanTest");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].rfind("E:" + LookupText("_Err_OpenPort") + ":", 0), 0u) << Boxes()[0];
  EXPECT_TRUE(Find<QPushButton>(&form, "btnScanTest")->isEnabled());
  EXPECT_FALSE(Find<QTimer>(&form, "tmrScanTest")->isActive());
}

}  // namespace
}  // namespace tarq
