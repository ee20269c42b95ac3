// Blocks for the parameter tests: every byte a recognisable background value, the marker and the
// checksum set as the printer sends them, so a test sees any byte a codec touches by mistake.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "BlockField.h"

namespace tarq::test {

// Marker "x" at byte 0; bytes 254/255 the 16-bit sum of bytes 0–253, low byte first.
inline void SealBlock(ParamBlock& block) {
  block[0] = 0x78;
  unsigned sum = 0;
  for (std::size_t i = 0; i < 254; ++i) sum += block[i];
  block[254] = static_cast<std::uint8_t>(sum & 0xFF);
  block[255] = static_cast<std::uint8_t>((sum >> 8) & 0xFF);
}

inline ParamBlock PatternBlock() {
  ParamBlock block{};
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>((i * 37 + 11) & 0xFF);
  SealBlock(block);
  return block;
}

inline void Put(ParamBlock& block, std::size_t offset, std::initializer_list<int> bytes) {
  for (int b : bytes) block[offset++] = static_cast<std::uint8_t>(b);
}

inline void PutText(ParamBlock& block, std::size_t offset, std::size_t size, const std::string& text) {
  for (std::size_t i = 0; i < size; ++i) block[offset + i] = i < text.size() ? text[i] : 0;
}

}  // namespace tarq::test
