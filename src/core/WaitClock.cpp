/*
 * Routes every wait and every time reading through a function that can be swapped at run time, and
 * formats time points with a letter pattern. The installed wait and clock live in file-level state
 * guarded by one mutex. Wait and Now copy the function out under the lock and call the copy after
 * releasing it, so a test may swap functions while another thread is waiting. When nothing is
 * installed they fall back to sleep_for and the system clock.
 */
#include "core/WaitClock.h"

#include <ctime>
#include <mutex>
#include <thread>

namespace tarq {

namespace {

// Guards both gWait and gClock, and is held only while copying or swapping them, never during a
// call.
std::mutex gMutex;
WaitFunction gWait;
ClockFunction gClock;

}  // namespace

void Wait(int milliseconds) {
  // Zero or negative waits return at once without reaching the installed function.
  if (milliseconds <= 0) return;
  WaitFunction wait;
  {
    std::lock_guard lock(gMutex);
    wait = gWait;
  }
  if (wait) {
    wait(milliseconds);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

TimePoint Now() {
  ClockFunction clock;
  {
    std::lock_guard lock(gMutex);
    clock = gClock;
  }
  return clock ? clock() : WallClock::now();
}

WaitFunction SetWaitFunction(WaitFunction wait) {
  std::lock_guard lock(gMutex);
  // The swap hands the previous function back to the caller, so a test can reinstall it later. An
  // empty function makes Wait and Now use the real sleep and clock again.
  std::swap(gWait, wait);
  return wait;
}

ClockFunction SetClockFunction(ClockFunction clock) {
  std::lock_guard lock(gMutex);
  std::swap(gClock, clock);
  return clock;
}

std::string FormatTime(TimePoint time, std::string_view pattern) {
  const std::time_t seconds = WallClock::to_time_t(time);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  // Milliseconds within the second. Before the epoch the remainder is negative, and the zzz branch
  // adds 1000 to it, e.g. -250 becomes 750.
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                          time.time_since_epoch()).count() % 1000;
  // Only adds zeros on the left and never cuts a longer value, so 7 at width 2 gives "07" and
  // 12345 at width 4 stays five digits.
  auto pad = [](long value, int width) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), '0');
    return text;
  };
  std::string out;
  size_t i = 0;
  // At each position the longer tokens are tried first, and "mm" always means month. For 9:05
  // "hh:nn" gives "09:05", while a lone "m" or "n" is copied literally.
  while (i < pattern.size()) {
    auto starts = [&](std::string_view token) { return pattern.substr(i, token.size()) == token; };
    if (starts("yyyy")) { out += pad(local.tm_year + 1900, 4); i += 4; }
    else if (starts("zzz")) { out += pad(millis < 0 ? millis + 1000 : millis, 3); i += 3; }
    else if (starts("mm")) { out += pad(local.tm_mon + 1, 2); i += 2; }
    else if (starts("dd")) { out += pad(local.tm_mday, 2); i += 2; }
    else if (starts("hh")) { out += pad(local.tm_hour, 2); i += 2; }
    else if (starts("nn")) { out += pad(local.tm_min, 2); i += 2; }
    else if (starts("ss")) { out += pad(local.tm_sec, 2); i += 2; }
    else { out += pattern[i]; ++i; }
  }
  return out;
}

}  // namespace tarq
