// The checksum of a field value and the field type a value holds.
#include "lib/Pexilane/core/FieldValue.h"

#include <cstring>
#include <stdexcept>

#include "lib/Pexilane/core/DataMap.h"
#include "lib/Pexilane/utils/Crc32.h"
#include "lib/Pexilane/utils/CrcTables.h"

namespace Pexilane {

namespace {

// Computes a checksum for whichever alternative the variant holds, choosing the branch at compile
// time. Scalars hash their bytes, texts their characters, and lists run one checksum across their
// elements. Maps go through DataMap::crc, which calls back into FieldValue::crc for its entries,
// so nested maps are hashed recursively. The field type is derived from the variant index alone.
constexpr uint32_t CRC_START = 0xFFFFFFFFu;

// The width takes part in the result: an int8_t 1 hashes one byte, an int32_t 1 hashes four.
template <typename T>
uint32_t crcOfScalar(const T& value) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));  // little-endian memory form
    return CRC32::crc(bytes, sizeof(T));
}

uint32_t crcOfText(const SafeString& text) {
    return CRC32::crc(reinterpret_cast<const uint8_t*>(text.raw()), text.length());
}

template <typename T>
uint32_t crcOfList(const SharedList<T>& list) {
    // A null handle gives 0, while an allocated list without elements gives CRC_START.
    if (!list) {
        return 0;
    }
    uint32_t r = CRC_START;
    for (const T& element : *list) {
        if constexpr (std::is_same_v<T, SafeString>) {
            r = CRC32::crc(r, reinterpret_cast<const uint8_t*>(element.raw()), element.length());
        } else if constexpr (std::is_same_v<T, DataMap>) {
            r = crc_tables::crc32Word(r, element.crc());
        } else if constexpr (std::is_same_v<T, bool>) {
            const uint8_t byte = element ? 1 : 0;
            r = CRC32::crc(r, &byte, 1);
        } else {
            uint8_t bytes[sizeof(T)];
            std::memcpy(bytes, &element, sizeof(T));
            r = CRC32::crc(r, bytes, sizeof(T));
        }
    }
    return r;
}

} // namespace

FieldValue& FieldValue::operator=(SafeString&& text) {
    // A new handle replaces the old one instead of writing through it, so copies of this value
    // that share the old text keep it.
    auto shared = std::make_shared<SafeString>(std::move(text));
    if (auto* existing = get<std::shared_ptr<SafeString>>()) {
        *existing = std::move(shared);
    } else {
        value_ = std::move(shared);
    }
    return *this;
}

uint32_t FieldValue::crc() const {
    return std::visit(
        [](const auto& held) -> uint32_t {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, Valueless>) {
                throw std::logic_error("checksum of a valueless field value");
            } else if constexpr (std::is_same_v<T, std::shared_ptr<SafeString>>) {
                return held ? crcOfText(*held) : 0;
            } else if constexpr (std::is_same_v<T, std::shared_ptr<DataMap>>) {
                return held ? held->crc() : 0;
            } else if constexpr (std::is_same_v<T, bool>) {
                const uint8_t byte = held ? 1 : 0;
                return CRC32::crc(&byte, 1);
            } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
                return crcOfScalar(held);
            } else {
                return crcOfList(held);
            }
        },
        value_);
}

FieldType getFieldType(const FieldValue& value) {
    // Must come before the modulo: kind 26 % 13 is 0, which would pass for Int8.
    if (value.isValueless()) {
        throw std::logic_error("field type of a valueless field value");
    }
    // A list maps to its element type: SharedList<int32_t> is kind 15, and 15 % 13 = 2 is Int32.
    return static_cast<FieldType>(value.kind() % FIELD_TYPE_COUNT);
}

} // namespace Pexilane
