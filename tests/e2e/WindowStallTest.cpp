// The window never freezes while a printer takes its time: against a printer that accepts the
// connection and never answers, the window thread keeps turning its event loop (measured by a
// timer of its own, independent of how the exchange is run), Cancel ends the exchange early with
// the port closed, and the block form reads and sets over one printer session each.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

#include "BlockFormFixture.h"
#include "core/Settings.h"
#include "device/PrinterSession.h"
#include "device/Transport.h"
#include "emulator/Faults.h"
#include "WindowStall.h"

namespace tarq::test {
namespace {

class WindowStallTest : public BlockFormFixture {
 protected:
  void SilentPrinter() { emulator_->AddFault(*emu::ParseFault("no-reply")); }

  // Creates the block form (not measured: building widgets is no printer wait), then shows it,
  // which reads the block.
  void ShowForm(const std::string& name, WindowStallMeter& meter) {
    form_ = BlockFormFactories().at(name)->create(CurrentModelContext(), DeviceBlockExchange(), window_.get());
    meter.Start();
    form_->show();
  }

  // The sum of every bound of a block read from a printer that never answers: the wait after
  // the request, two attempts of the full read and two of the completion read, each a first-byte
  // bound and a 100 ms wait, and the 50 ms between.
  static qint64 SilentBlockReadBoundsMs() {
    return 200 + 4 * (CurrentReadTimeouts().firstByteMs + 100) + 50;
  }
};

TEST_F(WindowStallTest, BlockFormReadFromASilentPrinterNeverStallsTheWindow) {
  StartOn("M01", "M01");
  SilentPrinter();
  const int opens = PrinterSession::OpenCount();
  WindowStallMeter meter;
  std::string busyText;
  bool busyLineShown = false;
  meter.OnTick = [&] {
    if (busyLineShown || form_ == nullptr) return;
    if (auto* label = form_->findChild<QLabel*>("lblBusy")) {
      busyText = label->text().toStdString();
      auto* cancel = form_->findChild<QPushButton*>("btnBusyCancel");
      busyLineShown = label->isVisible() && cancel != nullptr && cancel->isVisible();
    }
  };
  ShowForm("M01", meter);
  const bool closed = WaitUntilClosed();
  meter.Stop();

  EXPECT_LT(meter.LongestStallMs(), LongestTolerableStallMs());
  EXPECT_TRUE(busyLineShown);
  EXPECT_EQ(busyText, "Reading settings from M01…");
  EXPECT_EQ(form_->findChild<QLabel*>("lblBusy"), nullptr);  // gone once the read ended
  EXPECT_FALSE(form_->BlockWasRead());
  EXPECT_FALSE(SetButton()->isEnabled());
  form_->btnSetClick();  // a block that was not read is never written
  EXPECT_TRUE(closed);
  EXPECT_EQ(CountOf("block-read"), 1u);
  EXPECT_EQ(CountOf("block-write"), 0u);
  EXPECT_EQ(PrinterSession::OpenCount() - opens, 1);
  ASSERT_EQ(prompt_->Entries().size(), 1u);
  EXPECT_EQ(prompt_->Entries()[0].kind, PromptKind::Error);
  EXPECT_EQ(prompt_->Entries()[0].text, LookupText("_Err_ReadData"));
  EXPECT_FALSE(PrinterSession::Active());
}

TEST_F(WindowStallTest, CancelEndsASilentBlockReadEarlyWithThePortClosed) {
  StartOn("M01", "M01");
  SilentPrinter();
  WindowStallMeter meter;
  QElapsedTimer sinceCancel;
  // Cancel is pressed once the printer has the request, so the read is the one waiting.
  meter.OnTick = [&] {
    if (sinceCancel.isValid() || form_ == nullptr || CountOf("block-read") == 0) return;
    auto* cancel = form_->findChild<QPushButton*>("btnBusyCancel");
    if (cancel == nullptr) return;
    sinceCancel.start();
    cancel->click();
  };
  ShowForm("M01", meter);
  const qint64 afterCancelMs = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
  const bool closed = WaitUntilClosed();
  meter.Stop();

  ASSERT_TRUE(sinceCancel.isValid()) << "Cancel was never offered during the read";
  EXPECT_LT(meter.LongestStallMs(), LongestTolerableStallMs());
  // The read waited out only the bound it was in.
  EXPECT_LT(afterCancelMs, SilentBlockReadBoundsMs() / 2) << "bounds " << SilentBlockReadBoundsMs();
  EXPECT_FALSE(form_->BlockWasRead());
  EXPECT_FALSE(SetButton()->isEnabled());
  EXPECT_TRUE(closed);
  EXPECT_EQ(CountOf("block-write"), 0u);
  EXPECT_FALSE(PrinterSession::Active());
  EXPECT_TRUE(emulator_->WaitForCommand("disconnect").has_value());
  EXPECT_EQ(CountOf("connect"), CountOf("disconnect"));
  // The read's failure box, once: no box lost, none doubled.
  ASSERT_EQ(prompt_->Entries().size(), 1u);
  EXPECT_EQ(prompt_->Entries()[0].text, LookupText("_Err_ReadData"));
}

TEST_F(WindowStallTest, MainWindowDetectionAgainstASilentPrinterNeverStallsTheWindow) {
  StartEmulator("M08");
  StartProgram("M08|NET|" + Address() + "||0\r\n");
  SilentPrinter();
  WindowStallMeter meter;
  meter.Start();
  Button("btnStartLearn")->click();
  meter.Stop();
  EXPECT_LT(meter.LongestStallMs(), LongestTolerableStallMs());
  // The detection asked the printer (a two-language printer is asked for its language).
  EXPECT_TRUE(emulator_->WaitForCommand("getval", "ppl").has_value());
}

TEST_F(WindowStallTest, BlockFormReadsAndSetsOverOneSessionOpenEach) {
  StartOn("M01", "M01");
  const int before = PrinterSession::OpenCount();
  Open("M01", CurrentModelContext());
  ASSERT_TRUE(form_->BlockWasRead());
  EXPECT_EQ(PrinterSession::OpenCount() - before, 1);
  SetButton()->click();
  EXPECT_EQ(PrinterSession::OpenCount() - before, 2);
  // The write has no reply: the emulator may still be reading it when Set returns.
  ASSERT_TRUE(emulator_->WaitForCommand("block-write").has_value());
  EXPECT_EQ(CountOf("block-write"), 1u);
  EXPECT_EQ(CountOf("connect"), 2u);
}

// The M07 family asks for the printer's command family before it reads the block: both go over
// the read's one connection.
TEST_F(WindowStallTest, FamilyQueryAndBlockReadShareOneConnection) {
  StartOn("M07", "M07");
  Open("M07", CurrentModelContext());
  ASSERT_TRUE(form_->BlockWasRead());
  EXPECT_EQ(CountOf("block-read"), 1u);
  EXPECT_EQ(CountOf("connect"), 1u);
}

}  // namespace
}  // namespace tarq::test
