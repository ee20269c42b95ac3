// The emulator's own text inputs: a state file (--state), a fault rule (--fault), raised status
// words and a listen address. A state file that loads saves again as text that loads to the
// same state; the other parsers may refuse but never misbehave.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "emulator/Emulator.h"
#include "emulator/Faults.h"
#include "emulator/ModelProfile.h"
#include "emulator/PrinterEngine.h"
#include "emulator/StatusWords.h"

using namespace tarq::emu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  PrinterEngine engine(DefaultProfile());
  std::string error;
  if (engine.LoadState(text, &error)) {
    const std::string saved = engine.SaveState();
    PrinterEngine again(DefaultProfile());
    FUZZ_CHECK(again.LoadState(saved, &error));
    FUZZ_CHECK(again.SaveState() == saved);
  }

  (void)ParseFault(text);
  std::string statusError;
  if (!ParseStatusWords(text, &statusError)) FUZZ_CHECK(!statusError.empty());
  std::string address;
  int port = 0;
  if (ParseListen(text, address, port)) FUZZ_CHECK(port >= 0 && port <= 65535);
  return 0;
}
