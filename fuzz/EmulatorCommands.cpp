// The emulator's command parser on an arbitrary received byte stream, arriving in pieces whose
// sizes come from the input: every byte received is accounted for exactly once (in a command or
// a run of skipped bytes) and nothing is left pending after the connection ends. (The state file
// the engine saves is fuzzed by fuzz_emulator_texts.)
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "emulator/ModelProfile.h"
#include "emulator/PrinterEngine.h"

using namespace tarq::emu;

namespace {

void Account(const std::optional<Exchange>& exchange, std::size_t& consumed) {
  if (exchange) consumed += exchange->command.raw.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto& profiles = AllProfiles();
  const ModelProfile& profile =
      profiles[input.ConsumeIntegralInRange<std::size_t>(0, profiles.size() - 1)];
  PrinterEngine engine(profile);

  std::size_t received = 0, consumed = 0;
  while (input.remaining_bytes() > 0) {
    const std::size_t pieceSize = input.ConsumeIntegralInRange<std::size_t>(1, 64);
    const std::string piece = input.ConsumeBytesAsString(pieceSize);
    engine.Append(piece);
    received += piece.size();
    // The pause after the piece: none, a short one, or one long enough to give up a command.
    const int idleMs = input.PickValueInArray({0, 0, 50, 500, 5000});
    for (int guard = 0;; ++guard) {
      FUZZ_CHECK(guard <= 100000);  // every call consumes bytes or ends the loop
      const std::optional<Exchange> exchange = engine.Next(idleMs);
      if (!exchange) break;
      Account(exchange, consumed);
    }
  }
  for (int guard = 0;; ++guard) {
    FUZZ_CHECK(guard <= 100000);
    const std::optional<Exchange> exchange = engine.Next(60000);
    if (!exchange) break;
    Account(exchange, consumed);
  }
  Account(engine.ConnectionClosed(), consumed);
  FUZZ_CHECK(engine.PendingBytes() == 0);
  FUZZ_CHECK(consumed == received);

  return 0;
}
