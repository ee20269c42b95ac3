// Measures how long the window thread stops turning its event loop: a timer on the window thread
// ticks every few milliseconds and the longest gap between two ticks (or between Start and the
// first tick, or the last tick and Stop) is the longest stall. It knows nothing of how an
// exchange is run, so it measures any form or window the same way.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace tarq::test {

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

}  // namespace tarq::test
