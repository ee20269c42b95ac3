// A block form's settings as "Name=Value" text, for scripting: what the form would show, and
// typed changes checked against the form's lists and ranges before any byte is changed.
//
// Name is the control name without its kind prefix (FieldSettingName); Value is the combo item
// text, the edit text, or 0/1 for a two-item radio group or a check box.
#pragma once

#include <string>
#include <vector>

#include "params/BlockForms.h"

namespace tarq {

struct SettingLine {
  std::string name;
  std::string value;
};

// One line per shown field, in the form's order.
std::vector<SettingLine> ReadSettings(const std::vector<BoundField>& fields, ParamBlockView block);

struct ApplyResult {
  bool ok = false;
  std::string error;  // English, names the setting; empty when ok
};

// Applies "Name=Value" assignments. Every assignment is checked first; an unknown name, a missing
// "=", or a value outside the field's list or range refuses the whole set and leaves the block
// unchanged. Only the assigned fields are written (with the bytes they derive, such as the paper
// type of a judgement); every other byte stays as it was.
ApplyResult ApplySettings(const std::vector<BoundField>& fields,
                          const std::vector<std::string>& assignments, ParamBlockSpan block);

}  // namespace tarq
