// The main window's numbered texts "Lang00010001" … "Lang00010025": read from the current
// language when the main window sets its texts, and kept for the windows that show them (the
// RFID settings and the second firmware button among them).
#pragma once

#include <string>
#include <string_view>

namespace tarq {

inline constexpr int kNumberedTextCount = 25;

// Reads the 25 texts of the current language (LookupText); a missing key reads as empty text.
void LoadNumberedTexts();
// Text number 1 … 25 as last loaded; empty for other numbers.
std::string NumberedText(int number);
// The same by key ("Lang00010007"); empty for a key outside the 25.
std::string NumberedText(std::string_view key);
// "Lang000100" + two digits.
std::string NumberedTextKey(int number);

}  // namespace tarq
