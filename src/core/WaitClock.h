// The one wait function and the one clock of the program.
//
// Every fixed wait on a printer goes through Wait(), every time stamp through Now(). Tests
// install a fast wait (a fraction of the time, or none) and a fixed clock.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace tarq {

using WallClock = std::chrono::system_clock;
using TimePoint = WallClock::time_point;

// Sleeps the calling thread for the given milliseconds (through the installed wait function).
void Wait(int milliseconds);
// The current local time (through the installed clock).
TimePoint Now();

using WaitFunction = std::function<void(int milliseconds)>;
using ClockFunction = std::function<TimePoint()>;

// Installing an empty function restores the real one. Each returns the previous function.
WaitFunction SetWaitFunction(WaitFunction wait);
ClockFunction SetClockFunction(ClockFunction clock);

// Formats a local time with the pattern letters yyyy, mm (month), dd, hh, nn (minutes), ss,
// zzz (milliseconds); every other character is copied.
std::string FormatTime(TimePoint time, std::string_view pattern);

}  // namespace tarq
