// Reads a common simple block (meta and data packet) in place, declining whatever it cannot mirror.
#include "lib/Pexilane/core/FlatBlock.h"

#include <cstring>
#include <type_traits>

#include "lib/Pexilane/core/ByteSink.h"
#include "lib/Pexilane/core/Meta.h"
#include "lib/Pexilane/core/MetaHash.h"
#include "lib/Pexilane/core/Serializer.h"
#include "lib/Pexilane/utils/Crc16.h"
#include "lib/Pexilane/utils/Varint.h"
#include "lib/Pexilane/utils/Zigzag.h"

namespace Pexilane {

namespace {

// Bounds-checked reads; `size` is where the reads of this part of the block must stop.
struct Cursor {
    const uint8_t* data;
    size_t size;
    size_t position;

    // Compares against the remaining bytes rather than adding n to position, so a huge n cannot
    // wrap around.
    bool has(size_t n) const { return position <= size && n <= size - position; }
    bool u8(uint8_t& out) {
        if (!has(1)) return false;
        out = data[position++];
        return true;
    }
    bool u32(uint32_t& out) {
        if (!has(4)) return false;
        out = readU32(data + position);
        position += 4;
        return true;
    }
    // A count of zero means nothing was decoded; position then stays where it was.
    bool varint(uint64_t& out) {
        size_t count = 0;
        out = Varint::decode(data + position, data + size, &count);
        position += count;
        return count != 0;
    }
    bool text(size_t length, FlatText& out) {
        if (!has(length)) return false;
        const std::string_view text = cutAtNul(data + position, length);
        out = {text.data(), text.size()};
        // Moves past the full stored length even when the view is shorter: five bytes with a NUL
        // at index 2 give a text of 2 characters and advance by 5.
        position += length;
        return true;
    }
};

// Walks the entries in the block again through forEachEntry, which does no bounds checks. It
// therefore depends on readFields having already read those entries through the cursor.
bool isListed(const FlatBlock& block, const FlatField& field, uint8_t code) {
    bool listed = false;
    block.forEachEntry(field, [&](std::string_view, uint8_t entryCode) { listed = listed || entryCode == code; });
    return listed;
}

// Hashes sizeof(T) bytes, so the caller has to pass the value in the field's own width.
template <typename T>
uint32_t crcOfScalar(T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    return meta_hash::continueText(meta_hash::START, bytes, sizeof(T));
}

// Keeps only the low bits that fit T, then widens to 64. For int16, raw 3 unzigzags to -2 and is
// stored as 0xFFFFFFFFFFFFFFFE; for uint16, raw 65537 is stored as 1.
template <typename T>
bool readVarintOf(Cursor& in, FlatValue& out) {
    uint64_t raw = 0;
    if (!in.varint(raw)) {
        return false;
    }
    if constexpr (std::is_signed_v<T>) {
        const T value = Zigzag::decode(static_cast<std::make_unsigned_t<T>>(raw));
        out.bits = static_cast<uint64_t>(static_cast<int64_t>(value));
    } else {
        out.bits = static_cast<T>(raw);
    }
    return true;
}

// One scalar value as Serializer reads it; false where it would fail or complain.
bool readValue(const FlatBlock& block, const FlatField& field, Cursor& in, FlatValue& out) {
    // The slots of a FlatBlock start uninitialized, so both members are set even though a type
    // uses just one of them.
    out.bits = 0;
    out.text = {};
    uint8_t byte = 0;
    switch (field.type) {
    case FieldType::Int8:
        if (!in.u8(byte)) return false;
        out.bits = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(byte)));
        return true;
    case FieldType::UInt8:
        if (!in.u8(byte)) return false;
        out.bits = byte;
        return true;
    case FieldType::Bool:
        if (!in.u8(byte)) return false;
        out.bits = byte != 0 ? 1 : 0;
        return true;
    case FieldType::Enum:
        // A code missing from the field's entries declines the block.
        if (!in.u8(byte) || !isListed(block, field, byte)) return false;
        out.bits = byte;
        return true;
    case FieldType::Float: {
        uint32_t word;
        if (!in.u32(word)) return false;
        out.bits = word;
        return true;
    }
    case FieldType::Int16: return readVarintOf<int16_t>(in, out);
    case FieldType::Int32: return readVarintOf<int32_t>(in, out);
    case FieldType::Int64: return readVarintOf<int64_t>(in, out);
    case FieldType::UInt16: return readVarintOf<uint16_t>(in, out);
    case FieldType::UInt32: return readVarintOf<uint32_t>(in, out);
    case FieldType::UInt64: return readVarintOf<uint64_t>(in, out);
    case FieldType::String: {
        uint64_t length = 0;
        // The length is checked as a 64-bit number before the cast, so a narrower size_t cannot
        // cut it down to something that seems to fit.
        return in.varint(length) && length <= in.size - in.position && in.text(static_cast<size_t>(length), out.text);
    }
    case FieldType::DataMap: break;
    }
    return false;
}

// FieldValue::crc of the value as it would be held.
uint32_t crcOfValue(FieldType type, const FlatValue& value) {
    // Narrows the widened bits back to the field's width before hashing: an int16 -2 contributes
    // two bytes, not eight. A float is hashed through its 32-bit pattern, which has the same
    // bytes.
    switch (type) {
    case FieldType::Int8: return crcOfScalar(static_cast<int8_t>(value.bits));
    case FieldType::Int16: return crcOfScalar(static_cast<int16_t>(value.bits));
    case FieldType::Int32: return crcOfScalar(static_cast<int32_t>(value.bits));
    case FieldType::Int64: return crcOfScalar(static_cast<int64_t>(value.bits));
    case FieldType::UInt8: return crcOfScalar(static_cast<uint8_t>(value.bits));
    case FieldType::UInt16: return crcOfScalar(static_cast<uint16_t>(value.bits));
    case FieldType::UInt32: return crcOfScalar(static_cast<uint32_t>(value.bits));
    case FieldType::UInt64: return crcOfScalar(value.bits);
    case FieldType::Float: return crcOfScalar(static_cast<uint32_t>(value.bits));
    case FieldType::Bool:
    case FieldType::Enum: return crcOfScalar(static_cast<uint8_t>(value.bits));
    case FieldType::String:
        return meta_hash::continueText(meta_hash::START, value.text.data(), value.text.size());
    case FieldType::DataMap: break;
    }
    return 0;
}

// Fills out.fields and extends the hash in one pass. The order of the hash steps is part of the
// format: name, type, flags, enum entries, then the checksum of a meta-held value. Changing it
// would make the comparison with the header's hash fail. The caller has already limited fieldCount
// to MAX_FIELDS, which keeps the indexing in range.
bool readFields(const PackedMetaHeader& header, Cursor& in, FlatBlock& out, uint32_t& hash) {
    size_t entries = 0;
    for (uint32_t i = 0; i < header.fieldCount; ++i) {
        FlatField& field = out.fields[i];
        uint32_t nameLength = 0;
        uint8_t type = 0;
        if (!in.u32(nameLength) || nameLength > Meta::MAX_NAME_LENGTH || !in.text(nameLength, field.name) ||
            !in.u8(type) || !in.u8(field.flags)) {
            return false;
        }
        // Lists, nested metas and unknown types are left to the full decoder.
        if (type >= static_cast<uint8_t>(FieldType::DataMap) || (field.flags & FIELD_FLAG_REPEATED) != 0) {
            return false;
        }
        field.type = static_cast<FieldType>(type);
        // A repeated name merges into the earlier field; the full decoder does that.
        for (size_t j = 0; j < i; ++j) {
            // Names are compared after the cut at NUL, so two that differ only behind it count as
            // repeated.
            if (out.fields[j].name == field.name) {
                return false;
            }
        }
        hash = meta_hash::continueText(hash, field.name.data(), field.name.size());
        hash = meta_hash::crc32Byte(hash, type);
        hash = meta_hash::crc32Byte(hash, field.flags);
        field.entryCount = 0;
        // Skips the four-byte entry count that comes next; for other types the offset goes unused
        // because entryCount is 0.
        field.entriesAt = in.position + 4;
        if (field.type == FieldType::Enum) {
            // An entry takes at least 5 bytes, four for its name length and one for its code. With
            // 23 bytes left, a count above 4 is refused before the loop starts.
            if (!in.u32(field.entryCount) || field.entryCount == 0 || field.entryCount > (in.size - in.position) / 5) {
                return false;
            }
            entries += field.entryCount;
            if (entries > FlatBlock::MAX_ENUM_ENTRIES) {
                return false;
            }
            for (uint32_t e = 0; e < field.entryCount; ++e) {
                uint32_t entryLength = 0;
                FlatText entryName;
                uint8_t code = 0;
                if (!in.u32(entryLength) || entryLength > Meta::MAX_NAME_LENGTH || !in.text(entryLength, entryName) ||
                    !in.u8(code)) {
                    return false;
                }
                hash = meta_hash::continueText(hash, entryName.data(), entryName.size());
                hash = meta_hash::crc32Byte(hash, code);
            }
        }
        if (field.isMetaHeld()) {
            // The value is read after the entries because an enum value is checked against them.
            if (!readValue(out, field, in, field.value)) {
                return false;
            }
            hash = meta_hash::crc32Word(hash, crcOfValue(field.type, field.value));
        } else {
            field.value.bits = 0;
            field.value.text = {nullptr, 0};
        }
    }
    return true;
}

// Serializer::decode of the packet, declining wherever it would fail or report an empty packet.
bool readPacket(const uint8_t* bytes, size_t length, FlatBlock& out) {
    if (length <= 2 || bytes[0] != Serializer::PACKET_VERSION) {
        return false;
    }
    Cursor in{bytes, length, 2};
    uint64_t bodyLength = 0;
    // The body must fit in what is left, and the packet up to the end of its body may take at most
    // 65535 bytes. The first test also keeps the sum in the second from wrapping.
    if (!in.varint(bodyLength) || bodyLength > length - in.position || in.position + bodyLength > 0xFFFF) {
        return false;
    }
    const size_t end = in.position + static_cast<size_t>(bodyLength);
    // The checksum covers everything from the version byte to the end of the body, and its two
    // bytes follow low byte first.
    if ((bytes[1] & Serializer::PACKET_FLAG_CRC) != 0 &&
        (length - end < 2 || CRC16::crc(bytes, end) != readU16(bytes + end))) {
        return false;
    }
    out.valueCount = 0;
    while (in.position < end) {
        uint64_t id = 0;
        if (!in.varint(id) || out.valueCount == FlatBlock::MAX_PACKET_VALUES) {
            return false;
        }
        // An id of 65537 thus selects field 1.
        const auto field = static_cast<uint16_t>(id);  // ids compare as 16 bits
        if (field >= out.fieldCount) {
            return false;
        }
        FlatPacketValue& value = out.values[out.valueCount];
        value.field = field;
        if (!readValue(out, out.fields[field], in, value.value)) {
            return false;
        }
        // Counted only once the value has been read, so a failed read leaves its slot outside
        // valueCount.
        ++out.valueCount;
    }
    return out.valueCount > 0;
}

} // namespace

// The names and texts in out point into bytes, so that memory must outlive out. When the result is
// false, out may be partly filled and must not be used.
bool readFlatBlock(const uint8_t* bytes, size_t length, FlatBlock& out) {
    // PackedMetaHeader::read is given no length, so short input has to be turned away before it.
    if (bytes == nullptr || length <= 16) {
        return false;
    }
    const PackedMetaHeader header = PackedMetaHeader::read(bytes);
    const size_t covered = PackedMetaHeader::SIZE + header.bodySize;
    const bool crcFlag = (header.flags & META_FLAG_CRC) != 0;
    if (length < covered || header.magic != PackedMetaHeader::MAGIC || header.version != PackedMetaHeader::VERSION ||
        header.fieldCount > FlatBlock::MAX_FIELDS || header.nameLength > Meta::MAX_NAME_LENGTH) {
        return false;
    }
    if (crcFlag && (length < covered + 2 || CRC16::crc(bytes, covered) != readU16(bytes + covered))) {
        return false;
    }
    // Set before the fields are read, since checking an enum code reads the entries through
    // out.bytes.
    out.bytes = bytes;
    out.length = length;
    out.flags = header.flags;
    out.fieldCount = header.fieldCount;
    out.valueCount = 0;
    Cursor in{bytes, length, PackedMetaHeader::SIZE};
    if (!in.text(header.nameLength, out.name)) {
        return false;
    }
    uint32_t hash = meta_hash::continueText(meta_hash::START, out.name.data(), out.name.size());
    hash = meta_hash::crc32Byte(hash, header.flags);
    // The hash can be compared only after all fields have been folded in; a mismatch declines the
    // block.
    if (!readFields(header, in, out, hash) || hash != header.hash) {
        return false;
    }
    const size_t metaSize = covered + (crcFlag ? 2 : 0);
    // A block that ends with its meta is accepted with valueCount 0. Otherwise the packet starts
    // behind the optional two CRC bytes: with covered at 40 and the flag set, at offset 42.
    return metaSize >= length || readPacket(bytes + metaSize, length - metaSize, out);
}

} // namespace Pexilane
