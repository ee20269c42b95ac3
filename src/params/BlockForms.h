// Which fields of its layout each block form shows, and moving a whole form's values between the
// block and its controls.
//
// A form lists field ids of its layout in screen order, with its own item list or range where it
// differs from the layout, and a condition for fields shown only for some models (Bluetooth
// fields, the M22 command language, the M13 rows a built-in group hides). EncodeForm writes the
// fields in the layout's byte order, so overlapping text fields end as the layout says, and never
// touches a byte of a field it was not given.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "params/BlockField.h"
#include "params/BlockLayouts.h"

namespace tarq {

// Conditions of optional fields. The form decides whether each holds for the selected model.
inline constexpr std::string_view kWhenBluetooth = "Bluetooth";           // Bluetooth capable
inline constexpr std::string_view kWhenProtocolFeature = "ProtocolFeature";  // M22 byte 61
inline constexpr std::string_view kWhenCodePageRow = "CodePageRow";       // M13 code page row shown
inline constexpr std::string_view kWhenReprintRow = "ReprintRow";         // M13 reprint row shown
inline constexpr std::string_view kWhenReprintNoticeRow = "ReprintNoticeRow";

struct FormFieldUse {
  std::string_view id;
  std::optional<std::vector<std::string_view>> items;  // replaces the layout's items
  std::optional<FieldRange> range;                     // replaces the layout's range
  bool noRange = false;                                // the form only makes the edit non-empty
  std::string_view condition;                          // "" always shown
  std::optional<ItemSource> source;                    // replaces the layout's item source
};

struct BlockFormSpec {
  std::string_view name;  // without the "T_frmParaSet_" prefix, e.g. "M02_Deruvuz"
  BlockLayout layout;
  std::vector<FormFieldUse> fields;  // screen order
};

const std::vector<BlockFormSpec>& BlockFormSpecs();
// By name with or without the "T_frmParaSet_" prefix; nullptr when no block form has it.
const BlockFormSpec* FindBlockForm(std::string_view name);

// Holds or not for the selected model; conditions it is not asked about count as true.
using FieldCondition = std::function<bool(std::string_view condition)>;

// The layout's fields with the form's overrides, in the form's order, only those whose condition
// holds (all when no condition function is given).
std::vector<BlockField> FormFields(const BlockFormSpec& form, const FieldCondition& active = {});

struct BoundField {
  BlockField field;
  std::vector<std::string> items;  // resolved
};
std::vector<BoundField> BindFormFields(const BlockFormSpec& form, const ItemEnvironment& env,
                                       const FieldCondition& active = {});

// One value per bound field, same order.
std::vector<FieldValue> DecodeForm(const std::vector<BoundField>& fields, ParamBlockView block);
// Writes the values in layout byte order; returns the controls whose value could not be stored
// (their bytes unchanged).
//
// With `changed` (one flag per field, same order) only the changed fields are written: a field
// the user left alone keeps exactly the bytes the block held on entry, even where the form could
// not show them exactly or they lie outside the field's range. Where a changed field overlaps an
// unchanged one (the M07 layout's name and PIN), the unchanged field's bytes are put back, so it
// too ends as it was read.
std::vector<std::string> EncodeForm(const std::vector<BoundField>& fields,
                                    const std::vector<FieldValue>& values, ParamBlockSpan block,
                                    const std::vector<bool>& changed = {});

// The controls of the fields whose stored value the form cannot show exactly (ShownExactly), in
// the form's order.
std::vector<std::string> FieldsNotShownExactly(const std::vector<BoundField>& fields,
                                               ParamBlockView block);

// The command-line name of a control: the name without its kind prefix ("cmbDensity" →
// "Density", "gpbReprintWhenError" → "ReprintWhenError"); "RadioGroup1" is "PowerProtect".
std::string FieldSettingName(const BlockField& field);

}  // namespace tarq
