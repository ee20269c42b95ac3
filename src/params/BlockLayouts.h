// The four layouts of the 256-byte parameter block as field tables.
//
// Each layout lists every field a form of that layout can show, once, with its bytes, encoding,
// default item list or range and control name. Forms take a subset and may override items or
// ranges (BlockForms.h). Byte 0 (marker) and bytes 254–255 (checksum) belong to the exchange
// with the printer and are in no table.
#pragma once

#include <string_view>
#include <vector>

#include "params/BlockField.h"

namespace tarq {

enum class BlockLayout { M01, M02, M50, M07 };

std::string_view LayoutName(BlockLayout layout);  // "M01", "M02", "M50", "M07"

// The fields of a layout in byte order (for overlapping text fields the name comes before the
// PIN, the order in which they are written).
const std::vector<BlockField>& LayoutFields(BlockLayout layout);
// The field with that id, nullptr when the layout has none.
const BlockField* FindLayoutField(BlockLayout layout, std::string_view id);

}  // namespace tarq
