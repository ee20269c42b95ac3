/*
 * Reads and writes decimal numbers with from_chars and to_chars, which ignore the locale.
 */
#include "core/Numbers.h"

#include <charconv>
#include <system_error>

namespace tarq {

// The scan accepts a sign only as the first character and at most one ".": "-1.5" and ".5" pass,
// while "1.2.3", "1e5" and "-" (no digit) fail.
std::optional<double> ParseDecimal(std::string_view text) {
  bool digits = false;
  bool point = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else if (!((c == '-' || c == '+') && i == 0)) {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  // from_chars takes no leading "+".
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string FormatDecimal(double value) {
  char text[64];
  // Uses general format with 15 significant digits, so 0.1 prints as 0.1; if formatting fails the
  // result is "0".
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
  if (ec != std::errc()) return "0";
  return std::string(text, end);
}

}  // namespace tarq
