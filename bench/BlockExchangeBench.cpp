// Time of a parameter block read and write against the emulator on loopback, next to the fixed
// waits the exchange prescribes. The waits go through the program's wait function, which this
// benchmark wraps to add up what was asked; the rest is our own overhead (connect, write, read,
// checksum, close).
//
//   block_exchange_bench [RUNS]      (default 20)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/mdlGlobalVar.h"
#include "core/WaitClock.h"
#include "device/mdlDevBasePrt.h"
#include "device/mdlReplies.h"
#include "emulator/Emulator.h"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds requested through the wait function. Measure zeroes it, and the wrapper set in main
// adds to it.
long long gWaitedMs = 0;

// One timed call: its wall time and how much of that was requested as waits.
struct Sample {
  double totalMs = 0;
  double waitsMs = 0;
};

template <typename Fn>
Sample Measure(Fn&& fn) {
  // Resetting first makes waitsMs count only the waits asked for inside fn.
  gWaitedMs = 0;
  const auto start = Clock::now();
  fn();
  const auto end = Clock::now();
  return Sample{std::chrono::duration<double, std::milli>(end - start).count(),
                static_cast<double>(gWaitedMs)};
}

// Sums are divided by runs. The overhead is the mean wall time minus the mean requested waits, as
// a percentage of the waits, or 0 when nothing was waited, to avoid dividing by zero. For example,
// 250 ms each with 240 ms of waits prints 10 ms (4.17%).
void Report(const char* name, double totalMs, double waitsMs, int runs) {
  const double total = totalMs / runs;
  const double waits = waitsMs / runs;
  const double overhead = total - waits;
  std::printf("%-12s %5d runs  %8.2f ms each  waits %7.2f ms  overhead %6.2f ms (%.2f%%)\n", name,
              runs, total, waits, overhead, waits > 0 ? 100.0 * overhead / waits : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  // A count below 1, or text that atoi reads as 0, becomes 1.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  tarq::SetWaitFunction([](int ms) {
    gWaitedMs += ms;
    // The wrapper still sleeps the full time, so the measured totals include the waits themselves.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  });

  tarq::emu::EmulatorOptions options;
  // The port actually used is read back through Port() to build the connection string.
  options.port = 0;
  options.model = "M02";
  tarq::emu::Emulator emulator(options);
  std::string error;
  if (!emulator.Start(&error)) {
    std::fprintf(stderr, "emulator: %s\n", error.c_str());
    return 1;
  }
  const std::string port = "NET,127.0.0.1:" + std::to_string(emulator.Port());
  tarq::Module().ProtocolCode = 1;
  tarq::SelectConnection("NET", port);
  // Any result other than 0 means failure.
  if (tarq::CreateTspl("M30") != 0) {
    std::fprintf(stderr, "cannot create the printer library handle\n");
    return 1;
  }

  double readTotal = 0, readWaits = 0, writeTotal = 0, writeWaits = 0;
  for (int i = 0; i < runs; ++i) {
    tarq::ParameterBlock block{};
    std::string result;
    // Any reply other than kBlockReadOk ends the benchmark with status 1 before anything is
    // reported.
    const Sample read = Measure([&] { result = tarq::ReadParameterBlock(block); });
    if (result != tarq::kBlockReadOk) {
      std::fprintf(stderr, "block read failed: %s\n", result.c_str());
      return 1;
    }
    bool written = false;
    // The write sends back the block just read, so each run writes the same values it read.
    const Sample write = Measure([&] { written = tarq::WriteParameterBlock(block); });
    if (!written) {
      std::fprintf(stderr, "block write failed\n");
      return 1;
    }
    readTotal += read.totalMs;
    readWaits += read.waitsMs;
    writeTotal += write.totalMs;
    writeWaits += write.waitsMs;
  }
  Report("block read", readTotal, readWaits, runs);
  Report("block write", writeTotal, writeWaits, runs);
  // The port layer is reset before the emulator stops.
  tarq::ResetPortLayer();
  emulator.Stop();
  return 0;
}
