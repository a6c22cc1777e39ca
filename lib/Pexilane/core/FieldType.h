// The block field type codes, field and meta flags, enum entries, and their names and sizes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/Pexilane/utils/SafeString.h"

namespace Pexilane {

// The type code of a field; codes above DataMap may be stored but have no meaning.
enum class FieldType : uint8_t {
    Int8 = 0,
    Int16 = 1,
    Int32 = 2,
    Int64 = 3,
    UInt8 = 4,
    UInt16 = 5,
    UInt32 = 6,
    UInt64 = 7,
    Float = 8,
    String = 9,
    Enum = 10,
    Bool = 11,
    DataMap = 12,
};

inline constexpr uint8_t FIELD_TYPE_COUNT = 13;

using FieldFlags = uint8_t;
inline constexpr FieldFlags FIELD_FLAG_META = 0x01;      // value stored in the meta block
inline constexpr FieldFlags FIELD_FLAG_REPEATED = 0x02;  // a list of elements

using MetaFlags = uint8_t;
inline constexpr MetaFlags META_FLAG_CRC = 0x01;  // a CRC-16 follows the meta block

// The code of an enum value; a distinct type so that it never mixes with uint8.
enum class EnumType : uint8_t {};

struct EnumEntry {
    SafeString name;
    uint8_t code = 0;
};

const char* getNameFiledType(FieldType type);
size_t getFieldSize(FieldType type);

} // namespace Pexilane
