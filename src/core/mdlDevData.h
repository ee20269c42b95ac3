// TDevData: a small record owned by each device object: an 8-bit mode copied from the shared
// option codes and two single-byte text fields.
#pragma once

#include <cstdint>
#include <string>

namespace tarq {

struct TDevData {
  std::uint8_t Mode = 0;
  std::string Text1;  // single-byte text
  std::string Text2;  // single-byte text
};

}  // namespace tarq
