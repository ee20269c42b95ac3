/*
 * Converts between raw bytes and hex text, sums bytes, computes the firmware CRC and reads and
 * writes little-endian integers at given offsets. Each function works on a string_view or the
 * Bytes string alone and keeps no state, except the CRC lookup table, which is built once on first
 * use and shared by every later call. The Put and Get helpers check no bounds, so callers must
 * size the buffer first.
 */
#include "emulator/Bytes.h"

#include <array>

namespace tarq::emu {

std::string ToHex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Iterating as unsigned char keeps bytes of 0x80 and above from indexing the digit table with a
  // negative value.
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

static int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool FromHex(std::string_view text, Bytes& out) {
  out.clear();
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      // A blank is allowed only between pairs: "1b 1c" decodes, but "1 b" fails because the first
      // digit is still waiting for its partner.
      if (high >= 0) return false;
      continue;
    }
    int v = HexValue(c);
    if (v < 0) return false;
    if (high < 0) {
      high = v;
    } else {
      // Two digits make one byte, high nibble first: "1b" gives 1 * 16 + 11 = 27.
      out.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  // An odd number of digits fails here, and out keeps the bytes decoded before the lone digit.
  return high < 0;
}

uint16_t Sum16(std::string_view bytes) {
  uint32_t sum = 0;
  for (unsigned char c : bytes) sum += c;
  // The sum wraps at 65536: 300 bytes of 0xFF add up to 76500, which gives 10964.
  return static_cast<uint16_t>(sum & 0xFFFF);
}

static const std::array<uint32_t, 256>& CrcTable() {
  // As a function-local static, the table is initialised once, even when the first calls come from
  // several threads.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
      t[i] = c;
    }
    return t;
  }();
  return table;
}

uint32_t FirmwareCrc32(std::string_view bytes) {
  const auto& table = CrcTable();
  uint32_t reg = 0;
  for (unsigned char c : bytes) reg = table[(reg ^ c) & 0xFF] ^ (reg >> 8);
  return ~reg;
}

// out must already hold at least at + 2 bytes, because the bytes are assigned in place, not
// appended.
void PutLe16(Bytes& out, size_t at, uint16_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>(value >> 8);
}

void PutLe32(Bytes& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint16_t GetLe16(std::string_view in, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(in[at]) |
                               (static_cast<unsigned char>(in[at + 1]) << 8));
}

uint32_t GetLe32(std::string_view in, size_t at) {
  uint32_t v = 0;
  // Walking down from the highest byte puts in[at] lowest: bytes 01 02 03 04 read as 0x04030201.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
  return v;
}

}  // namespace tarq::emu
