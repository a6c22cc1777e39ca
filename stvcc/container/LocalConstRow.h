// A container's local constant row as the device's id of that constant.
#pragma once

#include <cstdint>
#include <optional>

#include "stvcc/schema/Schema.h"

namespace stvcc {

// Containers number local constants by position, leaving out the ids the device skips
// (`containerSkips`); this gives the device id of a row, or none outside 0..0xFFFF.
std::optional<std::uint16_t> containerRowToFirmwareId(std::int32_t row, const schema::Schema& schema);

}  // namespace stvcc
