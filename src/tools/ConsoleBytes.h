// What the command console and `tarq-cli console` / `send --hex` make of typed text: the
// hexadecimal and text page forms, the bytes they send, the code page of text sent to a printer,
// and the corrections of the interval and read-length fields.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarq {

// The bytes of a hexadecimal page, or the first item that is not a hexadecimal number.
struct HexParse {
  std::string bytes;
  bool ok = true;
  int badIndex = -1;      // 0-based position of the item among the non-empty items
  std::string badItem;
};

// Every "0x" removed, every CR LF and "," made a blank, trimmed, split at blanks, empty items
// dropped; each item a hexadecimal number of which the low 8 bits are one byte ("1B1C" → 1C).
HexParse ParseConsoleHex(std::string_view text);
// "Command Error!", the item's position, "|", the item ("Command Error!1|G1").
std::string HexErrorText(const HexParse& parse);

// Two upper-case hexadecimal digits and a blank per byte ("1B 40 ").
std::string BytesToHexText(std::string_view bytes);
// The text a hexadecimal page stands for: each item one byte, an item above 126 together with the
// next one a double-byte character. Items that are not hexadecimal numbers are left out.
std::string HexTextToBytesOfText(std::string_view hexText);

// True for a character the hexadecimal pages take from the keyboard (0–9, A–F, a–f, blank;
// backspace, Enter and DEL are editing keys and always pass).
bool IsHexPageCharacter(char32_t c);
// True for a character the interval and length fields take (digits).
bool IsDigitFieldCharacter(char32_t c);

// The fields as they are left: empty becomes "0", an interval below 100 becomes "100".
std::string CorrectInterval(std::string_view text);
// Empty becomes "0", above 256 becomes "256", 0 or less becomes "1".
std::string CorrectReadLength(std::string_view text);
inline constexpr int kMinimumInterval = 100;
inline constexpr int kMaximumReadLength = 256;

// The code page of text sent to printers: the Windows code page of the system language, as an
// iconv name ("CP936" for 2052, "BIG5" for 1028 and 3076, … "CP1252" for all others).
std::string PrinterCodePage(std::string_view languageId);
// UTF-8 text in that code page; a character it lacks becomes "?".
std::string ToPrinterCodePage(std::string_view utf8, std::string_view codePage);
// Bytes in that code page as UTF-8; a byte sequence it cannot read becomes "?".
std::string FromPrinterCodePage(std::string_view bytes, std::string_view codePage);

// Text typed in the console's multi-line pages has "\n" line ends; the printer gets CR LF as a
// Windows edit box gives them. Lone CRs are kept.
std::string WithCrLf(std::string_view text);
// A text page as the console sends it, in the window and on the command line alike: every line
// break as CR LF, then the printer's code page.
std::string ConsoleTextBytes(std::string_view utf8, std::string_view codePage);

}  // namespace tarq
