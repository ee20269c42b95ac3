// The fault suite's fixture: the whole program against a printer emulator that spoils its answers
// on purpose. A row names a function of the program, the printer it runs on, the emulator's fault
// and the message the user should see; the fixture runs the function while a meter watches the
// window thread's event loop, then checks the message, that every connection the program made is
// closed again, that the window never stalled, and that no thread the function started lives on.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Prompt.h"
#include "core/Settings.h"
#include "core/WaitClock.h"
#include "EmulatorTestKit.h"
#include "emulator/Faults.h"
#include "ProgramEmulatorFixture.h"
#include "WindowStall.h"

namespace tarq::test {

// The longest pause of the window thread the suite accepts: the longest read bound of the
// program (a window that waited out a read on its own thread would pause at least that long).
inline constexpr qint64 kLongestAcceptedStallMs = 3000;

// The threads of this process now (the entries of /proc/self/task).
inline int ThreadCount() {
  int n = 0;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    ++n;
  }
  return n;
}

class FaultSuiteFixture : public ProgramEmulatorFixture {
 protected:
  void SetUp() override {
    ProgramEmulatorFixture::SetUp();
    // Short bounds keep a silent printer cheap; the fixed waits of the exchanges at a tenth.
    UseShortReadBounds();
    SetWaitFunction([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms / 10)); });
  }

  void TearDown() override {
    form_.reset();
    ProgramEmulatorFixture::TearDown();
  }

  // The program on its emulator (see the base), the emulator's journal starting empty.
  void StartOn(const std::string& profile, const std::string& listed) {
    ProgramEmulatorFixture::StartOn(profile, listed);
    emulator_->ClearJournal();
  }

  void Fault(const std::string& rule) {
    auto parsed = emu::ParseFault(rule);
    ASSERT_TRUE(parsed.has_value()) << rule;
    emulator_->AddFault(*parsed);
  }

  // Turns the window thread's event loop until the condition holds or the bound passes.
  static bool PumpUntil(const std::function<bool()>& done, int boundMs = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < boundMs) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
  }
  // Turns the loop for a while (lets late answers and queued boxes arrive).
  static void PumpFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  template <class T = QWidget>
  T* FormChild(const char* name) {
    auto* child = form_ ? form_->findChild<T*>(name) : nullptr;
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  void ClickOnForm(const char* name) {
    auto* button = FormChild<QPushButton>(name);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << name;
    button->click();
  }
  bool FormBusy() const { return form_ && form_->findChild<QLabel*>("lblBusy") != nullptr; }

  // The boxes shown so far as "E:text" (error), "I:text" (information), "W:text" (warning),
  // "Q:text" (question).
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& entry : prompt_->Entries()) {
      const char* kind = entry.kind == PromptKind::Error         ? "E:"
                         : entry.kind == PromptKind::Information ? "I:"
                         : entry.kind == PromptKind::Question    ? "Q:"
                                                                 : "W:";
      out.push_back(kind + entry.text);
    }
    return out;
  }
  std::size_t ErrorOrInformationBoxes() const {
    std::size_t n = 0;
    for (const auto& entry : prompt_->Entries()) {
      n += entry.kind == PromptKind::Error || entry.kind == PromptKind::Information;
    }
    return n;
  }

  // The suite's longest stall over every row that ran in this process (for the README figure).
  static qint64& LongestStallSeen() {
    static qint64 longest = 0;
    return longest;
  }

  std::unique_ptr<QDialog> form_;
};

}  // namespace tarq::test
