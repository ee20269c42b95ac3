// RunExchange: the work runs on another thread while the window thread turns its event loop;
// prompts the work raises are shown by the window thread in order; the window's controls take no
// input meanwhile; Cancel and a close of the window both cancel; a failure of the work reaches
// the caller.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "core/Prompt.h"
#include "device/PrinterSession.h"
#include "ui/ExchangeRunner.h"

namespace tarq {
namespace {

// Records each prompt with whether the window thread showed it.
class ThreadNotingPrompt : public RecordingPrompt {
 public:
  std::vector<bool> onWindowThread;
  void Error(const std::string& caption, const std::string& text) override {
    Note();
    RecordingPrompt::Error(caption, text);
  }
  void Information(const std::string& caption, const std::string& text) override {
    Note();
    RecordingPrompt::Information(caption, text);
  }
  bool Question(const std::string& caption, const std::string& text) override {
    Note();
    return RecordingPrompt::Question(caption, text);
  }

 private:
  void Note() { onWindowThread.push_back(QThread::currentThread() == qApp->thread()); }
};

class ExchangeRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prompt_ = std::make_shared<ThreadNotingPrompt>();
    previous_ = SetPrompt(prompt_);
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    button_ = new QPushButton("Other", window_.get());
    button_->setObjectName("btnOther");
    layout->addWidget(button_);
    window_->resize(300, 120);
    window_->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    window_.reset();
    SetPrompt(previous_);
  }

  // Waits on the worker until the cancel flag is set (bounded, so a fault fails instead of
  // hanging).
  static bool WaitForCancel() {
    for (int i = 0; i < 5000 && !CancelRequested(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return CancelRequested();
  }

  std::shared_ptr<ThreadNotingPrompt> prompt_;
  std::shared_ptr<IPrompt> previous_;
  std::unique_ptr<QWidget> window_;
  QPushButton* button_ = nullptr;
};

TEST_F(ExchangeRunnerTest, PromptsOfTheWorkAreShownByTheWindowThreadInOrder) {
  prompt_->QueueAnswer(true);
  bool answer = false;
  bool workOnWindowThread = true;
  const bool finished = RunExchange(window_.get(), "Busy", [&] {
    workOnWindowThread = QThread::currentThread() == qApp->thread();
    Prompt().Error("E", "first");
    answer = Prompt().Question("Q", "second");
    Prompt().Information("I", "third");
  });
  EXPECT_TRUE(finished);
  EXPECT_FALSE(workOnWindowThread);
  EXPECT_TRUE(answer);
  ASSERT_EQ(prompt_->Entries().size(), 3u);
  EXPECT_EQ(prompt_->Entries()[0].text, "first");
  EXPECT_EQ(prompt_->Entries()[1].text, "second");
  EXPECT_EQ(prompt_->Entries()[2].text, "third");
  EXPECT_EQ(prompt_->onWindowThread, (std::vector<bool>{true, true, true}));
  // Afterwards the installed prompt is the one from before, and the busy line is gone.
  EXPECT_EQ(&Prompt(), prompt_.get());
  EXPECT_EQ(window_->findChild<QWidget*>("lblBusy"), nullptr);
}

TEST_F(ExchangeRunnerTest, ControlsTakeNoInputAndCancelEndsTheWork) {
  int otherClicks = 0;
  QObject::connect(button_, &QPushButton::clicked, [&] { ++otherClicks; });
  std::string busyText;
  bool cancelSeen = false;
  // From the window thread while the work runs: a user's click on another control, then Cancel.
  QTimer::singleShot(0, window_.get(), [&] {
    const QPointF at(button_->rect().center());
    QMouseEvent press(QEvent::MouseButtonPress, at, button_->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, button_->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button_, &press);
    QApplication::sendEvent(button_, &release);
    if (auto* label = window_->findChild<QLabel*>("lblBusy")) busyText = label->text().toStdString();
    auto* cancel = window_->findChild<QPushButton*>("btnBusyCancel");
    if (cancel) cancel->click();
  });
  const bool finished = RunExchange(window_.get(), "Reading settings from M01…",
                                    [&] { cancelSeen = WaitForCancel(); });
  EXPECT_FALSE(finished);
  EXPECT_TRUE(cancelSeen);
  EXPECT_EQ(otherClicks, 0);
  EXPECT_EQ(busyText, "Reading settings from M01…");
  EXPECT_TRUE(button_->isEnabled());  // held off, not disabled: the form's own states stay
  EXPECT_FALSE(CancelRequested());    // the next exchange starts clean
  // After the work the control takes clicks again.
  const QPointF at(button_->rect().center());
  QMouseEvent press(QEvent::MouseButtonPress, at, button_->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, button_->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(button_, &press);
  QApplication::sendEvent(button_, &release);
  EXPECT_EQ(otherClicks, 1);
}

TEST_F(ExchangeRunnerTest, ClosingTheWindowCancelsAndTheWindowStays) {
  bool cancelSeen = false;
  QTimer::singleShot(0, window_.get(), [&] { window_->close(); });
  const bool finished = RunExchange(window_.get(), "Busy", [&] { cancelSeen = WaitForCancel(); });
  EXPECT_FALSE(finished);
  EXPECT_TRUE(cancelSeen);
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(ExchangeRunnerTest, AFailureOfTheWorkReachesTheCallerAfterTheWorkEnded) {
  EXPECT_THROW(RunExchange(window_.get(), "Busy", [] { throw std::runtime_error("broken"); }),
               std::runtime_error);
  EXPECT_EQ(&Prompt(), prompt_.get());
  EXPECT_EQ(window_->findChild<QWidget*>("lblBusy"), nullptr);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace tarq
