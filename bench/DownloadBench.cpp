// Time of a 100-packet download against the emulator on loopback: the whole threaded download
// with the prescribed pacing next to the fixed waits it asks for (the rest is our own overhead:
// connect, handshake, packets, acknowledgements, refresh), and the fast transfer next to it, for
// the whole download (which keeps the handshake wait and the 1000 ms settling wait) and for the
// packets alone. The waits go through the program's wait function, which this benchmark wraps to
// add up what was asked.
//
//   download_bench [PACKETS]      (default 100)
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "core/mdlGlobalVar.h"
#include "core/WaitClock.h"
#include "device/PrinterSession.h"
#include "device/mdlDevBasePrt.h"
#include "download/DownloadPacket.h"
#include "download/DownloadEngine.h"
#include "emulator/Emulator.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<long long> gWaitedMs{0};

class EndObserver : public tarq::TransferObserver {
 public:
  void Progress(int, int) override {}
  void Failed(const tarq::DownloadFailure& failure) override { failed = failure.text; }
  void Finished(std::optional<std::vector<tarq::StoredFile>>, std::optional<tarq::FreeSpace>) override {
    finished = true;
  }
  void Ended() override {}
  std::string failed;
  bool finished = false;
};

struct Sample {
  double totalMs = 0;
  double waitsMs = 0;
  bool ok = false;
};

Sample Download(const std::string& payload, bool fast) {
  tarq::DownloadJob job;
  job.kindWord = "fonts";
  job.storedName = fast ? "E_FAST.TTF" : "E_PACED.TTF";
  job.payload = payload;
  job.knownRemainingBytes = 1LL << 30;
  job.pacing = tarq::FontPacing(fast);
  EndObserver observer;
  tarq::ThreadedTransfer transfer;
  gWaitedMs = 0;
  const auto start = Clock::now();
  transfer.Start(std::move(job), observer);
  transfer.Wait();
  const auto end = Clock::now();
  if (!observer.failed.empty()) std::fprintf(stderr, "transfer failed: %s\n", observer.failed.c_str());
  return Sample{std::chrono::duration<double, std::milli>(end - start).count(),
                static_cast<double>(gWaitedMs.load()), observer.finished};
}

// The packets alone: handshake first (not timed), then one packet after the other as the sender
// does. Milliseconds, or a negative number when a packet was not accepted.
double PacketsOnly(const std::string& payload, bool fast) {
  tarq::PrinterSession session;
  if (!session.IsOpen() || !tarq::StartHandshake("fonts", fast ? "E_FASTP.TTF" : "E_PACEDP.TTF")) return -1;
  tarq::TransferState state(payload);
  const tarq::Pacing pacing = tarq::FontPacing(fast);
  const auto start = Clock::now();
  while (state.sent < state.PacketCount()) {
    if (tarq::SendNextPacket(state, tarq::kPaddingThreaded, pacing) != tarq::PacketOutcome::Accepted) return -1;
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int packets = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  tarq::SetWaitFunction([](int ms) {
    gWaitedMs += ms;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  });

  tarq::emu::EmulatorOptions options;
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
  tarq::Module().PrinterMapName = "M30";
  tarq::SetCurrentPortString(port);

  std::string payload(static_cast<std::size_t>(packets) * 1024, '\0');
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 31 + 7);

  const Sample paced = Download(payload, false);
  const Sample fast = Download(payload, true);
  if (!paced.ok || !fast.ok) return 1;
  const double overhead = paced.totalMs - paced.waitsMs;
  std::printf("paced  %4d packets  %9.1f ms  prescribed waits %8.1f ms  overhead %7.1f ms (%.2f%%)\n",
              packets, paced.totalMs, paced.waitsMs, overhead,
              paced.waitsMs > 0 ? 100.0 * overhead / paced.waitsMs : 0.0);
  std::printf("fast   %4d packets  %9.1f ms  of which fixed waits %6.1f ms (the reply reads' 50 ms)\n",
              packets, fast.totalMs, fast.waitsMs);
  std::printf("speed-up of the whole download: %.1f x\n", paced.totalMs / fast.totalMs);
  const double pacedPackets = PacketsOnly(payload, false);
  const double fastPackets = PacketsOnly(payload, true);
  if (pacedPackets < 0 || fastPackets < 0) return 1;
  std::printf("packets alone: paced %.1f ms, fast %.1f ms, speed-up %.1f x\n", pacedPackets,
              fastPackets, pacedPackets / fastPackets);
  tarq::ResetPortLayer();
  emulator.Stop();
  return 0;
}
