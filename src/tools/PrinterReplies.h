// Decoding the printer's answers shown by the information and status windows (and tarq-cli
// info / status): firmware version bytes, the printed-length counters, the production date and
// the 20-byte status with its 14 status words.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarq {

// Three bytes a b c: "V a.b.c"; four bytes: the same, and ".Beta" d when d is not 0. Any other
// count: nullopt (the window shows the read-error text).
std::optional<std::string> VersionText(std::string_view bytes);

// The 4-byte journey counter (unsigned, big-endian): n / 1000 for JourneyMM models, otherwise
// n / 10 × 3 / 100, each in its shortest decimal form followed by " (m)". Anything but four
// bytes: nullopt (a reply cut short is a read error, not a smaller value).
std::optional<std::string> JourneyText(std::string_view bytes, bool journeyMm);

// The mileage key's integer n as metres: n × 2.54 / 100 rounded to two decimals, shortest form,
// followed by "m" ("3937" → "100m"). A reply that is not an integer: nullopt.
std::optional<std::string> MileageText(std::string_view reply);

// The production date read with the family's own read: the non-zero bytes as text.
std::string NonZeroText(std::string_view bytes);
// The production date from getval: shown only when exactly 8 characters long.
std::optional<std::string> ProduceDateText(std::string_view reply);

// One status word: where its bit sits in the 20-byte status reply, its language key and a
// plain-language text (tarq-cli, logs).
struct StatusWord {
  int byte;
  std::uint8_t bit;
  const char* key;
  const char* name;   // short name for scripts ("LabelEnd")
  const char* plain;  // what it means
};
inline constexpr std::size_t kStatusReplyLength = 20;
// The 14 words in their table order (byte 18 bits 01…80, then byte 17 bits 01…20).
const std::array<StatusWord, 14>& StatusWords();
// The words whose bit is set, in table order; nullopt unless exactly 20 bytes came.
std::optional<std::vector<StatusWord>> DecodeStatus(std::string_view reply);

}  // namespace tarq
