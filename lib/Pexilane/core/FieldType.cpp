// The names and encoded sizes of the block field types.
#include "lib/Pexilane/core/FieldType.h"

namespace Pexilane {

namespace {

// Turns a type code into its name or byte size through two tables indexed by that code; codes from
// 13 up give "unknown" and 0.
constexpr const char* LIBRARY_TYPE_NAMES[FIELD_TYPE_COUNT] = {
    "int8", "int16", "int32", "int64", "uint8", "uint16", "uint32",
    "uint64", "float", "string", "enum", "bool", "data_map",
};

// Zero stands for string (9) and data_map (12), whose length depends on the value.
constexpr size_t SCALAR_SIZES[FIELD_TYPE_COUNT] = {1, 2, 4, 8, 1, 2, 4, 8, 4, 0, 1, 1, 0};

} // namespace

const char* getNameFiledType(FieldType type) {
    const auto code = static_cast<uint8_t>(type);
    return code < FIELD_TYPE_COUNT ? LIBRARY_TYPE_NAMES[code] : "unknown";
}

size_t getFieldSize(FieldType type) {
    const auto code = static_cast<uint8_t>(type);
    return code < FIELD_TYPE_COUNT ? SCALAR_SIZES[code] : 0;
}

} // namespace Pexilane
