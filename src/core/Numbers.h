// Numbers that are not shown to the user (catalog values, magnifications, field values, replies)
// read and written the same way whatever the system locale: the C functions follow the locale Qt
// sets (a German desktop reads "1.5" as 1), these never do.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarq {

// A decimal number as the program writes it: an optional sign, digits, at most one "." and
// digits; at least one digit. No blanks, exponents or words. nullopt otherwise.
std::optional<double> ParseDecimal(std::string_view text);

// value in its shortest form with at most 15 significant digits ("2.54", "1e+20" for what
// cannot be written shorter), "." as the decimal point.
std::string FormatDecimal(double value);

}  // namespace tarq
