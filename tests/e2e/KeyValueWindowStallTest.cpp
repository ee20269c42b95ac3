// The key-value forms (named parameters: M08; numbered keys: M14) read and set without freezing
// the window: against a printer that accepts the connection and never answers, the window thread
// keeps turning its event loop (measured by a timer of its own), Cancel ends the reading early
// with the port closed and nothing written; against a healthy printer a read is one printer
// session and a Set one more.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <memory>

#include "device/PrinterSession.h"
#include "emulator/Faults.h"
#include "params/forms/FormParaSet_M08.h"
#include "params/forms/FormParaSet_M14.h"
#include "params/NamedExchange.h"
#include "params/NumberedExchange.h"
#include "ProgramEmulatorFixture.h"
#include "WindowStall.h"

namespace tarq::test {
namespace {

class KeyValueStallTest : public ProgramEmulatorFixture {
 protected:
  void TearDown() override {
    form_.reset();
    ProgramEmulatorFixture::TearDown();
  }

  void StartOn(const std::string& profile) {
    ProgramEmulatorFixture::StartOn(profile);
    emulator_->ClearJournal();
  }

  std::unique_ptr<QDialog> MakeForm(const std::string& kind) {
    if (kind == "M08") {
      return std::make_unique<T_frmParaSet_M08>(CurrentModelContext(), DeviceNamedExchange(),
                                                window_.get());
    }
    return std::make_unique<T_frmParaSet_M14>(CurrentModelContext(), DeviceNumberedKeyExchange(),
                                              window_.get());
  }

  // Turns the event loop until the condition holds or the bound passes.
  static bool TurnUntil(const std::function<bool()>& done, int boundMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < boundMs) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
  }

  std::size_t Requests() const { return CountOf("getval") + CountOf("getkey"); }
  bool Busy() const { return form_ && form_->findChild<QLabel*>("lblBusy") != nullptr; }
  bool SetEnabled() const {
    auto* set = form_->findChild<QPushButton*>("btnSet");
    return set != nullptr && set->isEnabled();
  }
  // The form's read has begun and is over (the busy line came and went).
  bool ReadOver(bool& sawBusy) const {
    sawBusy |= Busy();
    return sawBusy && !Busy();
  }

  std::unique_ptr<QDialog> form_;
};

struct StallCase {
  const char* kind;
  std::size_t cancelAt;  // how many requests went out when the user presses Cancel
};

class KeyValueSilentPrinter : public KeyValueStallTest,
                              public ::testing::WithParamInterface<StallCase> {};

// The reading asks value after value, each ending at its bound; Cancel while one waits ends it, the window thread never stops for long, the port ends closed and Set writes nothing.
TEST_P(KeyValueSilentPrinter, ReadingNeverStallsTheWindowAndCancelEndsIt) {
  const StallCase c = GetParam();
  StartOn(c.kind);
  emulator_->AddFault(*emu::ParseFault("no-reply"));
  form_ = MakeForm(c.kind);
  const int opens = PrinterSession::OpenCount();

  WindowStallMeter meter;
  bool cancelled = false;
  std::string busyText;
  bool sawBusy = false;  // the read runs inside a timer's slot: look from the meter's ticks
  meter.OnTick = [&] {
    sawBusy |= Busy();
    if (cancelled || !Busy()) return;
    busyText = form_->findChild<QLabel*>("lblBusy")->text().toStdString();
    if (Requests() < c.cancelAt) return;
    auto* cancel = form_->findChild<QPushButton*>("btnBusyCancel");
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    cancelled = true;
  };
  meter.Start();
  form_->show();
  const bool over = TurnUntil([&] { return cancelled && ReadOver(sawBusy); }, 30000);
  meter.Stop();

  ASSERT_TRUE(over) << "requests " << Requests();
  EXPECT_LT(meter.LongestStallMs(), LongestTolerableStallMs());
  EXPECT_EQ(busyText, std::string("Reading settings from ") + c.kind + "…");
  EXPECT_FALSE(PrinterSession::Active());
  EXPECT_EQ(PrinterSession::OpenCount() - opens, 1);
  // Cancel ended the reading: at most the request that was waiting when it came went out after.
  EXPECT_LE(Requests(), c.cancelAt + 1);
  EXPECT_FALSE(SetEnabled());
  // No reading goes on, so no status says one does (the M08 form names each value it reads).
  if (auto* status = form_->findChild<QStatusBar*>("StatusBar1")) {
    EXPECT_EQ(status->currentMessage().toStdString(), "");
  }
  form_->findChild<QPushButton*>("btnSet")->click();
  QApplication::processEvents();
  EXPECT_EQ(CountOf("setval") + CountOf("setkey"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Forms, KeyValueSilentPrinter,
                         ::testing::Values(StallCase{"M08", 3},
                                           // M14 ends its reading at the first key not answered
                                           StallCase{"M14", 1}),
                         [](const auto& info) { return std::string(info.param.kind); });

class KeyValueSessions : public KeyValueStallTest,
                         public ::testing::WithParamInterface<const char*> {};

// Every request of a read goes over one printer session, and every write of a Set with its
// closing "do" over one more.
TEST_P(KeyValueSessions, ReadIsOneSessionAndSetOneMore) {
  const std::string kind = GetParam();
  StartOn(kind);
  form_ = MakeForm(kind);
  const int opens = PrinterSession::OpenCount();
  WindowStallMeter meter;
  bool sawBusy = false;
  meter.OnTick = [&] { sawBusy |= Busy(); };
  meter.Start();
  form_->show();
  ASSERT_TRUE(TurnUntil([&] { return ReadOver(sawBusy) && SetEnabled(); }, 20000));
  meter.Stop();
  EXPECT_EQ(PrinterSession::OpenCount() - opens, 1);
  const std::size_t readConnections = CountOf("connect");

  form_->findChild<QPushButton*>("btnSet")->click();
  ASSERT_TRUE(TurnUntil([&] { return !form_->isVisible(); }, 20000));
  EXPECT_EQ(PrinterSession::OpenCount() - opens, 2);
  // The "do" has no reply: the emulator may still be reading it when the form closes.
  ASSERT_TRUE(emulator_->WaitForCommand("do").has_value());
  EXPECT_EQ(CountOf("connect") - readConnections, 1u);  // the "do" after the writes included
  EXPECT_GE(CountOf("do"), 1u);
  EXPECT_FALSE(PrinterSession::Active());
}

INSTANTIATE_TEST_SUITE_P(Forms, KeyValueSessions, ::testing::Values("M08", "M14"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace tarq::test
