// A BIN firmware update of a large file against the in-process emulator on loopback, with the
// prescribed timing (the 4-second mode switch, 10 ms between packets, 10 ms before each
// acknowledgement): the whole run next to the waits it asks for (the rest is our own overhead:
// connects, packets, CRCs, acknowledgements, and each sleep's lateness), and the peak memory
// above the idle footprint next to twice the file size. The waits go through the program's wait
// function, which this benchmark wraps to add up what was asked.
//
// The emulator stands in for the printer inside this process, so its copy of the received
// image counts in the peak as well; it is printed on its own line. Its journal is kept to 64 KB
// (a printer keeps no such log).
//
//   firmware_bench [MEGABYTES]      (default 16)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "core/mdlGlobalVar.h"
#include "core/WaitClock.h"
#include "device/mdlDevBasePrt.h"
#include "download/FirmwareUpdate.h"
#include "emulator/Emulator.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<long long> gWaitedMs{0};
std::atomic<long long> gSleptUs{0};  // what the sleeps really took

// A field of /proc/self/status in kB ("VmHWM", "VmRSS"); -1 when not found.
long long StatusKilobytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::atoll(line.c_str() + field.size() + 1);
  }
  return -1;
}

class QuietObserver : public tarq::FirmwareObserver {
 public:
  void StageChanged(Stage) override {}
  void Progress(const tarq::FirmwareProgress& progress) override { last = progress; }
  tarq::FirmwareProgress last;
};

// How late a bare 10 ms sleep ends on this machine right now (mean of 200, in ms): the part of
// the overhead that is the system's, not the update's.
double BareSleepLatenessMs() {
  constexpr int kSleeps = 200;
  double lateMs = 0;
  for (int i = 0; i < kSleeps; ++i) {
    const auto before = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    lateMs += std::chrono::duration<double, std::milli>(Clock::now() - before).count() - 10.0;
  }
  return lateMs / kSleeps;
}

double Mb(long long kilobytes) { return static_cast<double>(kilobytes) / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
  const long long megabytes = argc > 1 ? std::max(1LL, std::atoll(argv[1])) : 16;
  tarq::SetWaitFunction([](int ms) {
    gWaitedMs += ms;
    const auto before = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    gSleptUs += std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - before).count();
  });

  tarq::emu::EmulatorOptions options;
  options.port = 0;
  options.model = "M01P";
  options.journalMaxBytes = 64u << 10;
  tarq::emu::Emulator emulator(options);
  std::string error;
  if (!emulator.Start(&error)) {
    std::fprintf(stderr, "emulator: %s\n", error.c_str());
    return 1;
  }
  tarq::Module().ProtocolCode = 1;
  tarq::Module().PrinterMapName = "M30";
  tarq::SetCurrentPortString("NET,127.0.0.1:" + std::to_string(emulator.Port()));

  const long long idleKb = StatusKilobytes("VmRSS");
  std::string file(static_cast<std::size_t>(megabytes) << 20, '\0');
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>((i * 131 + i / 4099) & 0xFF);
  const long long withFileKb = StatusKilobytes("VmRSS");

  const double bareLateMs = BareSleepLatenessMs();
  QuietObserver observer;
  const std::atomic<bool> cancel{false};
  tarq::BinUpdateOptions update;  // the prescribed timing, mode switch by 1D 75 55 AA
  const auto start = Clock::now();
  const tarq::FirmwareOutcome outcome = tarq::RunBinUpdate(file, update, observer, cancel);
  const double totalMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const long long peakKb = StatusKilobytes("VmHWM");
  const double bareLateAfterMs = BareSleepLatenessMs();

  if (outcome.kind != tarq::FirmwareOutcome::Kind::Succeeded) {
    std::fprintf(stderr, "update failed: %s\n", outcome.failure.text.c_str());
    return 1;
  }
  const auto [imageMatches, imageCapacity] = emulator.WithEngine([&](tarq::emu::PrinterEngine& e) {
    return std::make_pair(e.FirmwareImage() == file, e.FirmwareImage().capacity());
  });
  if (!imageMatches) {
    std::fprintf(stderr, "the emulator's image differs from the file\n");
    return 1;
  }

  const double waitsMs = static_cast<double>(gWaitedMs.load());
  const double overheadMs = totalMs - waitsMs;
  std::printf("BIN update %lld MB: %d packets, %d KB\n", megabytes, observer.last.done,
              observer.last.doneKilobytes);
  std::printf("time      %10.1f ms  prescribed waits %10.1f ms  overhead %8.1f ms (%.2f%%)\n",
              totalMs, waitsMs, overheadMs, 100.0 * overheadMs / waitsMs);
  // The overhead in two parts: the sleeps ending later than asked (the system's timer slack and
  // scheduling, more on a loaded machine), and everything outside the sleeps (our work and the
  // exchanges on loopback, the emulator's included).
  const double sleptMs = static_cast<double>(gSleptUs.load()) / 1000.0;
  const int packets = std::max(1, observer.last.done);
  std::printf("          sleeps late by %.1f ms (%.3f ms per packet), outside the sleeps %.1f ms "
              "(%.3f ms per packet)\n",
              sleptMs - waitsMs, (sleptMs - waitsMs) / packets, totalMs - sleptMs,
              (totalMs - sleptMs) / packets);
  std::printf("          a bare 10 ms sleep on this machine: %.3f ms late just before, %.3f ms just "
              "after (2 sleeps per packet)\n",
              bareLateMs, bareLateAfterMs);
  const long long aboveIdleKb = peakKb - idleKb;
  std::printf("memory    idle %.1f MB, with the file %.1f MB, peak (VmHWM) %.1f MB\n", Mb(idleKb),
              Mb(withFileKb), Mb(peakKb));
  std::printf("          peak above idle %.1f MB vs 2 x file %.1f MB (%.2f x the file)\n",
              Mb(aboveIdleKb), 2.0 * static_cast<double>(megabytes),
              static_cast<double>(aboveIdleKb) / static_cast<double>(megabytes << 10));
  std::printf("          of which the emulator's received image holds %.1f MB (capacity)\n",
              static_cast<double>(imageCapacity) / (1 << 20));
  tarq::ResetPortLayer();
  emulator.Stop();
  return 0;
}
