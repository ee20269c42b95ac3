// Single-byte (Latin-1) text as the printers send and store it, and UTF-8 as the program holds
// text: the byte is the code point.
#pragma once

#include <string>
#include <string_view>

namespace tarq {

// Each byte as the character of that code point, in UTF-8 (bytes 80-FF become two bytes).
std::string Latin1ToUtf8(std::string_view bytes);

}  // namespace tarq
