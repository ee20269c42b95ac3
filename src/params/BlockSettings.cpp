/*
 * Turns a block form's fields into Name=Value lines and back. ReadSettings decodes each bound
 * field from the block with its own items and pairs the setting name with the shown text.
 * ApplySettings first parses every assignment into a typed value, then encodes all chosen fields
 * into a copy of the block, and copies that back only when every field was stored.
 */
#include "params/BlockSettings.h"

#include <algorithm>

namespace tarq {

std::vector<SettingLine> ReadSettings(const std::vector<BoundField>& fields, ParamBlockView block) {
  std::vector<SettingLine> lines;
  for (const BoundField& bound : fields) {
    const FieldValue value = DecodeField(bound.field, block, bound.items);
    lines.push_back({FieldSettingName(bound.field), ShownText(bound.field, value, bound.items)});
  }
  return lines;
}

ApplyResult ApplySettings(const std::vector<BoundField>& fields,
                          const std::vector<std::string>& assignments, ParamBlockSpan block) {
  std::vector<BoundField> chosen;
  std::vector<FieldValue> values;
  for (const std::string& assignment : assignments) {
    // Splits at the first '=', so "A=b=c" names A with the value "b=c".
    const std::size_t eq = assignment.find('=');
    if (eq == std::string::npos) return {false, "expected Name=Value: " + assignment};
    const std::string name = assignment.substr(0, eq);
    const std::string text = assignment.substr(eq + 1);
    const auto it = std::find_if(fields.begin(), fields.end(), [&](const BoundField& b) {
      return FieldSettingName(b.field) == name;
    });
    if (it == fields.end()) {
      std::string known;
      for (const BoundField& b : fields) known += (known.empty() ? "" : ", ") + FieldSettingName(b.field);
      return {false, "unknown setting " + name + " (this form has: " + known + ")"};
    }
    std::string reason;
    const auto value = ParseShownText(it->field, text, it->items, &reason);
    if (!value) return {false, name + "=" + text + ": " + reason};
    // A later assignment of the same name replaces an earlier one.
    const auto same = std::find_if(chosen.begin(), chosen.end(), [&](const BoundField& b) {
      return b.field.id == it->field.id;
    });
    if (same != chosen.end()) {
      values[same - chosen.begin()] = *value;
    } else {
      chosen.push_back(*it);
      values.push_back(*value);
    }
  }
  // Encoding into a copy means a field that cannot be stored leaves the caller's block untouched;
  // only the first failed name is reported.
  ParamBlock copy;
  std::copy(block.begin(), block.end(), copy.begin());
  const std::vector<std::string> failed = EncodeForm(chosen, values, copy);
  if (!failed.empty()) return {false, "could not store " + failed.front()};
  std::copy(copy.begin(), copy.end(), block.begin());
  return {true, {}};
}

}  // namespace tarq
