// The printer's status words as the emulator can be told to raise them (--status, the state
// file): a short name per bit of the 20-byte status reply (bytes 17 and 18), and how long a
// raised condition lasts, so a client can watch the printer recover.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarq::emu {

struct StatusBit {
  const char* name;  // "paper-out"
  int byte;          // 17 or 18
  uint8_t bit;
};
const std::vector<StatusBit>& StatusBits();

struct RaisedStatus {
  uint8_t byte17 = 0;
  uint8_t byte18 = 0;
  int clearAfter = -1;  // status answers until the condition clears; -1: it stays
};

// "paper-out,cover-open" raises both for good; "paper-out*3" clears after three status answers.
// "none" raises nothing. nullopt (and why) for an unknown word or a bad count.
std::optional<RaisedStatus> ParseStatusWords(std::string_view text, std::string* error = nullptr);

}  // namespace tarq::emu
