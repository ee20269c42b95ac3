// Blocks for the parameter tests: every byte a recognisable background value, the marker and the
// checksum set as the printer sends them, so a test sees any byte a codec touches by mistake.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "params/BlockField.h"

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

// A block that stresses every field of a layout with a value its form cannot show exactly or
// cannot hold within its rules: indices and speeds beyond any list, a heat adjustment between the
// list's steps, a code page number no table has, flags and pairing bytes other than 0 and 1,
// numbers of 255 (positions allow two digits), lengths below the ranges and between whole
// millimetres, a voltage between tenths, and names filling all sixteen bytes. The other bytes
// keep the background pattern. Marker and checksum are set.
inline ParamBlock StressedBlock(const std::vector<BlockField>& layout, ParamBlock block) {
  for (const BlockField& field : layout) {
    const std::size_t at = field.offset;
    switch (field.encoding) {
      case FieldEncoding::Index:
      case FieldEncoding::Speed:
      case FieldEncoding::PaperJudgeM02:
      case FieldEncoding::PaperJudgeM07:
      case FieldEncoding::NamedNumber: block[at] = 0xEE; break;
      case FieldEncoding::Flag: block[at] = 7; break;
      case FieldEncoding::Pairing: block[at] = 2; break;
      case FieldEncoding::Number: block[at] = 0xFF; break;
      case FieldEncoding::Length: Put(block, at, {0xF5, 0x00}); break;  // 245 dots: "30" mm
      case FieldEncoding::Heat: Put(block, at, {7, 0}); break;          // +7: not a step of 5
      case FieldEncoding::CodePage: block[at] = 99; break;
      case FieldEncoding::Voltage: Put(block, at, {0xE8, 0x03}); break;  // raw 1000: "0.8" V
      case FieldEncoding::Text:
        // A PIN of four digits (so a PIN check passes); a name of all its bytes.
        PutText(block, at, field.size, field.size <= 4 ? "9876" : "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        break;
    }
  }
  SealBlock(block);
  return block;
}

}  // namespace tarq::test
