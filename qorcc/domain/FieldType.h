// The project file's field type codes with their table of names.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qorcc::domain {

// The project file's own type codes; project.inc writes the device's codes instead.
enum class FieldType : std::uint32_t {
    INT8 = 0,
    INT16 = 1,
    INT32 = 2,
    UINT8 = 3,
    UINT16 = 4,
    UINT32 = 5,
    FLOAT = 6,
    DOUBLE = 7,
    STRING = 8,
    ENUM = 9,
    ARRAY = 10,
    BOOL = 11,
    DATA_MAP = 12,
};

struct FieldTypeEntry {
    FieldType type;
    std::string_view name;
};

inline constexpr std::array<FieldTypeEntry, 13> kEntries = {{
    {FieldType::INT8, "INT8"},
    {FieldType::INT16, "INT16"},
    {FieldType::INT32, "INT32"},
    {FieldType::UINT8, "UINT8"},
    {FieldType::UINT16, "UINT16"},
    {FieldType::UINT32, "UINT32"},
    {FieldType::FLOAT, "FLOAT"},
    {FieldType::DOUBLE, "DOUBLE"},
    {FieldType::STRING, "STRING"},
    {FieldType::ENUM, "ENUM"},
    {FieldType::ARRAY, "ARRAY"},
    {FieldType::BOOL, "BOOL"},
    {FieldType::DATA_MAP, "DATA_MAP"},
}};

// "UNKNOWN" for a code outside the table.
std::string_view fieldTypeToString(FieldType type);

// Compares without regard to ASCII letter case; anything but the thirteen names gives no value.
std::optional<FieldType> parseFieldType(std::string_view text);

}  // namespace qorcc::domain
