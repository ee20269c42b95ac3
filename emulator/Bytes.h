// Byte helpers shared by the emulator: hex text, the 16-bit sum and the firmware CRC.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarq::emu {

// Raw bytes as they travel on the wire.
using Bytes = std::string;

// "1b1c26" style lower-case hex without separators.
std::string ToHex(std::string_view bytes);
// Accepts hex digits with optional blanks between pairs; returns false on anything else.
bool FromHex(std::string_view text, Bytes& out);

// Sum of the byte values modulo 65536.
uint16_t Sum16(std::string_view bytes);

// The firmware packet CRC: reflected table of polynomial 0xEDB88320, register starting at 0,
// result inverted.
uint32_t FirmwareCrc32(std::string_view bytes);

void PutLe16(Bytes& out, size_t at, uint16_t value);
void PutLe32(Bytes& out, size_t at, uint32_t value);
uint16_t GetLe16(std::string_view in, size_t at);
uint32_t GetLe32(std::string_view in, size_t at);

}  // namespace tarq::emu
