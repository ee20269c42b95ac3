// Access from the base layer to the catalog's built-in model groups.
//
// The catalog installs the source at start-up (before the main window exists); until then every
// group reads as empty text.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarq {

// Returns the comma-separated member list of a named built-in group (for example
// "ModelsWithRfid"); empty when the group is unknown.
using BuiltInGroupSource = std::function<std::string(std::string_view groupName)>;

void SetBuiltInGroupSource(BuiltInGroupSource source);
std::string BuiltInGroupText(std::string_view groupName);

}  // namespace tarq
