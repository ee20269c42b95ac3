// The key words of the printer's keyword command set (getval, setval, do).
#pragma once

#include <cstddef>
#include <string_view>

namespace tarq::emu {

// True when the printer knows the key (given without its double quotes).
bool IsKnownKey(std::string_view key);
size_t KnownKeyCount();

}  // namespace tarq::emu
