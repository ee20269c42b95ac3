/*
 * Encodes each byte as its own code point: ASCII bytes pass through, and byte E9 becomes C3 A9
 * (0xC0|3, 0x80|0x29).
 */
#include "core/Latin1.h"

namespace tarq {

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text += c;
    } else {
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

}  // namespace tarq
