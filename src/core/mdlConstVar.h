// TConstVar: the 22 shared option codes. Device objects take their defaults from the 3rd, 8th,
// 13th and 18th code.
#pragma once

#include <array>
#include <cstdint>

namespace tarq {

class TConstVar {
 public:
  static constexpr std::array<std::int32_t, 22> kCodes = {1, 0, 0, 1, 2, 2, 1, 0, 1, 1, 0,
                                                          1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 2};
  // Code by 1-based position, as the rest of the program names them.
  std::int32_t Code(int position) const { return codes_.at(static_cast<size_t>(position - 1)); }
  const std::array<std::int32_t, 22>& Codes() const { return codes_; }

 private:
  std::array<std::int32_t, 22> codes_ = kCodes;
};

}  // namespace tarq
