// Measures how long the window thread stops turning its event loop: a timer on the window thread
// ticks every few milliseconds and the longest gap between two ticks (or between Start and the
// first tick, or the last tick and Stop) is the longest stall. It knows nothing of how an
// exchange is run, so it measures any form or window the same way.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>

#include "device/Transport.h"

namespace tarq::test {

// The longest pause of the window thread a test lets pass. A printer read done on the window
// thread would hold it for at least the transport's first-byte bound (500 ms); pauses well below
// that are the machine's own (a loaded build machine running tests side by side pauses a thread
// for 100–200 ms now and then), so the margin tells a frozen window from a busy machine.
inline qint64 LongestTolerableStallMs() { return CurrentReadTimeouts().firstByteMs * 4 / 5; }

class WindowStallMeter {
 public:
  explicit WindowStallMeter(int intervalMs = 5) {
    timer_.setInterval(intervalMs);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
  }

  void Start() {
    longest_ = 0;
    ticks_ = 0;
    clock_.start();
    last_ = 0;
    timer_.start();
  }
  void Stop() {
    Tick();
    timer_.stop();
  }

  // Longest gap in milliseconds between two turns of the window thread's event loop.
  qint64 LongestStallMs() const { return longest_; }
  int Ticks() const { return ticks_; }
  // Called on every tick (after the gap is recorded): a test's way to act from the event loop,
  // for example to press Cancel once the printer received the request.
  std::function<void()> OnTick;

 private:
  void Tick() {
    const qint64 now = clock_.elapsed();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
    ++ticks_;
    if (OnTick) OnTick();
  }

  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
  int ticks_ = 0;
};

// Acts once on the modal form a button opens, when the form is ready for a user: shown, and its
// read from the printer over (no busy line). A form's read turns the event loop while it waits,
// so an action queued for "the next turn of the loop" could come while the form is still reading
// (or before it exists, while the main window asks the printer for its family).
class WhenModalFormReady {
 public:
  explicit WhenModalFormReady(std::function<void(QWidget* modal)> action)
      : action_(std::move(action)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || !modal->isVisible()) return;
      if (modal->findChild<QWidget*>("lblBusy") != nullptr) return;
      timer_.stop();
      action_(modal);
    });
    timer_.start();
  }

 private:
  QTimer timer_;
  std::function<void(QWidget*)> action_;
};

}  // namespace tarq::test
