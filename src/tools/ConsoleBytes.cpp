/*
 * Turns what the command console's pages hold into bytes and back. Hexadecimal items are split and
 * cut to one byte each. Text gets CR LF line ends and is converted to the printer's code page
 * through iconv. The interval and read-length fields are pulled into their ranges. None of the
 * functions keeps state between calls.
 */
#include "tools/ConsoleBytes.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace tarq {

namespace {

// Searching resumes after the inserted text, so a replacement that contains `from` is not replaced
// again.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The value of a hexadecimal item, kept to its low 8 bits (only the last two digits matter).
std::optional<std::uint8_t> HexItem(std::string_view item) {
  if (item.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : item) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    // Masking after each digit keeps only the low byte, so "1B1C" runs 01, 1B, B1, 1C and gives
    // 1C, and an item of any length cannot overflow.
    value = ((value << 4) | static_cast<unsigned>(digit)) & 0xFFu;
  }
  return static_cast<std::uint8_t>(value);
}

// Splits at blanks only, and runs of blanks give no empty items, so "1B  40" yields two items.
std::vector<std::string> BlankItems(std::string_view text) {
  std::vector<std::string> items;
  std::string item;
  for (char c : text) {
    if (c == ' ') {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  if (!item.empty()) items.push_back(item);
  return items;
}

std::optional<long> Number(std::string_view text) {
  // At most nine digits keeps the value below 1,000,000,000, which fits any long; longer or
  // non-digit text has no value.
  if (text.empty() || text.size() > 9) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string Convert(std::string_view input, const char* to, const char* from, bool fromUtf8) {
  iconv_t cd = iconv_open(to, from);
  // When iconv knows no such code page, the input is returned unconverted.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(input);
  std::string out;
  // If the output still fills up, iconv reports E2BIG; the converted part is kept and the loop
  // goes on with the rest.
  std::vector<char> buffer(input.size() * 4 + 16);
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  while (inLeft > 0) {
    char* outPtr = buffer.data();
    std::size_t outLeft = buffer.size();
    const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer.data(), static_cast<std::size_t>(outPtr - buffer.data()));
    if (result != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // A character the target lacks, or bytes the source cannot read: one "?" for it.
    out += '?';
    std::size_t skip = 1;
    if (fromUtf8) {
      const auto lead = static_cast<unsigned char>(*in);
      // For UTF-8 input the whole sequence is skipped, judged by its lead byte, so one bad
      // character gives one "?" rather than one per byte.
      skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    }
    if (skip > inLeft) skip = inLeft;
    in += skip;
    inLeft -= skip;
    // Resets the conversion state before going on after the skipped bytes.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

}  // namespace

// "0x" goes before splitting, so "0x1B" reads as "1B".
HexParse ParseConsoleHex(std::string_view text) {
  std::string work = ReplaceAll(std::string(text), "0x", "");
  work = ReplaceAll(std::move(work), "\r\n", " ");
  // A line break typed in a text box here is a lone LF (CR LF on the other platform): it
  // separates items as a blank does.
  work = ReplaceAll(std::move(work), "\n", " ");
  work = ReplaceAll(std::move(work), "\r", " ");
  work = ReplaceAll(std::move(work), ",", " ");
  HexParse parse;
  const std::vector<std::string> items = BlankItems(work);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::optional<std::uint8_t> byte = HexItem(items[i]);
    if (!byte) {
      parse.ok = false;
      parse.badIndex = static_cast<int>(i);
      parse.badItem = items[i];
      // A bad item drops the bytes already parsed, so a page with an error sends nothing; "1B  G1"
      // fails at index 1 with item "G1".
      parse.bytes.clear();
      return parse;
    }
    parse.bytes += static_cast<char>(*byte);
  }
  return parse;
}

std::string HexErrorText(const HexParse& parse) {
  return "Command Error!" + std::to_string(parse.badIndex) + "|" + parse.badItem;
}

std::string BytesToHexText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
    text += ' ';
  }
  return text;
}

std::string HexTextToBytesOfText(std::string_view hexText) {
  // A line break between items separates them as a blank does.
  const std::string flat = ReplaceAll(ReplaceAll(std::string(hexText), "\r\n", " "), "\n", " ");
  std::vector<std::uint8_t> values;
  // Items that are not hexadecimal are dropped before pairing, so they never break a pair.
  for (const std::string& item : BlankItems(flat)) {
    if (auto byte = HexItem(item)) values.push_back(*byte);
  }
  std::string bytes;
  for (std::size_t i = 0; i < values.size(); ++i) {
    bytes += static_cast<char>(values[i]);
    // The byte after a lead above 126 is copied unexamined, so "81 81 41" pairs the two 81s and
    // leaves 41 single. A lead in the last position stays alone.
    if (values[i] > 126 && i + 1 < values.size()) bytes += static_cast<char>(values[++i]);
  }
  return bytes;
}

bool IsHexPageCharacter(char32_t c) {
  return c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool IsDigitFieldCharacter(char32_t c) { return c >= '0' && c <= '9'; }

std::string CorrectInterval(std::string_view text) {
  // Non-numeric or over-long text counts as the minimum, and any value under 100, empty text
  // included, comes back as "100"; "250" stays.
  const long value = Number(text).value_or(text.empty() ? 0 : kMinimumInterval);
  return value < kMinimumInterval ? std::to_string(kMinimumInterval) : std::to_string(value);
}

std::string CorrectReadLength(std::string_view text) {
  // Empty or non-numeric text counts as 0 and comes back as "1"; "300" becomes "256".
  const long value = Number(text).value_or(0);
  if (value > kMaximumReadLength) return std::to_string(kMaximumReadLength);
  if (value <= 0) return "1";
  return std::to_string(value);
}

std::string PrinterCodePage(std::string_view languageId) {
  if (languageId == "2052") return "CP936";
  if (languageId == "1028" || languageId == "3076") return "BIG5";
  if (languageId == "1041") return "CP932";
  if (languageId == "1042") return "CP949";
  if (languageId == "1049") return "CP1251";
  return "CP1252";
}

std::string ToPrinterCodePage(std::string_view utf8, std::string_view codePage) {
  return Convert(utf8, std::string(codePage).c_str(), "UTF-8", true);
}

std::string FromPrinterCodePage(std::string_view bytes, std::string_view codePage) {
  return Convert(bytes, "UTF-8", std::string(codePage).c_str(), false);
}

std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A LF already preceded by CR is left alone: "a\r\nb\nc" becomes "a\r\nb\r\nc".
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string ConsoleTextBytes(std::string_view utf8, std::string_view codePage) {
  return ToPrinterCodePage(WithCrLf(utf8), codePage);
}

}  // namespace tarq
