// The command console's hexadecimal page on arbitrary text: a parse that succeeds gives one byte
// per item, and the bytes written out as hexadecimal text parse back to themselves.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "tools/ConsoleBytes.h"

using namespace tarq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const HexParse parse = ParseConsoleHex(text);
  if (parse.ok) {
    FUZZ_CHECK(parse.badIndex == -1);
    const HexParse again = ParseConsoleHex(BytesToHexText(parse.bytes));
    FUZZ_CHECK(again.ok && again.bytes == parse.bytes);
  } else {
    FUZZ_CHECK(parse.badIndex >= 0 && !parse.badItem.empty());
    FUZZ_CHECK(HexErrorText(parse).find(parse.badItem) != std::string::npos);
  }
  (void)HexTextToBytesOfText(text);
  (void)CorrectInterval(text);
  const std::string length = CorrectReadLength(text);
  FUZZ_CHECK(!length.empty());
  (void)WithCrLf(text);
  return 0;
}
