// The data-packet codec, which writes and reads a record's values by the types in its meta.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "lib/Pexilane/core/ByteBuffer.h"
#include "lib/Pexilane/core/DataMap.h"
#include "lib/Pexilane/core/Meta.h"

namespace Pexilane {

// The data-packet codec: values of a record's ordinary fields as varint ids and
// untagged values, the types coming from the meta.
class Serializer {
public:
    static constexpr uint8_t PACKET_VERSION = 10;
    static constexpr uint8_t PACKET_FLAG_CRC = 0x01;
    static constexpr unsigned MAX_DEPTH = 6;

    static ByteArray serialize(const Meta& meta, const DataMap& values, unsigned depth = 0);
    static ByteArray serializeWithCrc(const Meta& meta, const DataMap& values, uint16_t* crcOut = nullptr);
    // An empty map on failure and for a packet without records.
    static DataMap deserialize(const Meta& meta, const ByteArray& bytes, unsigned depth = 0,
                               std::optional<uint16_t> expectedCrc = std::nullopt);
    // Like deserialize, but tells a packet that does not decode from one without records.
    static bool decode(const Meta& meta, const uint8_t* bytes, size_t length, unsigned depth,
                       std::optional<uint16_t> expectedCrc, DataMap& out);

    static bool serializeField(const MetaField& field, const FieldValue& value, ByteArray& buffer, unsigned depth);
    static bool deserializeField(const MetaField& field, const ByteArray& bytes, size_t& position, FieldValue& value,
                                 unsigned depth);
    static bool deserializeField(const MetaField& field, const uint8_t* bytes, size_t length, size_t& position,
                                 FieldValue& value, unsigned depth);

    // The two halves of serializeField, for encoders that reserve their buffer once.
    static bool measureField(const MetaField& field, const FieldValue& value, unsigned depth, size_t& size);
    static bool writeField(const MetaField& field, const FieldValue& value, ByteArray& buffer, unsigned depth);

    static uint32_t getMetaIdFromPacket(const ByteArray& bytes);
    static ByteArray getPacket(const ByteArray& bytes, size_t position);
};

} // namespace Pexilane
