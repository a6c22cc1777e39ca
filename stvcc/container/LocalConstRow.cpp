// A container's local constant row as the device's id of that constant.
#include "stvcc/container/LocalConstRow.h"

namespace stvcc {

std::optional<std::uint16_t> containerRowToFirmwareId(std::int32_t row, const schema::Schema& schema) {
    if (row < 0 || row > 0xFFFF) {
        return std::nullopt;
    }
    std::int64_t id = row;
    for (const std::int32_t skipped : schema.containerSkips) {
        if (skipped >= 0 && skipped <= id) {
            ++id;
        }
    }
    if (id > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(id);
}

}  // namespace stvcc
