// Encodes and decodes data packets: each value by its field's type in the meta, lists and nesting.
#include "lib/Pexilane/core/Serializer.h"

#include <cstring>

#include "lib/Pexilane/core/ByteSink.h"
#include "lib/Pexilane/utils/Crc16.h"
#include "lib/Pexilane/utils/Pqpr.h"
#include "lib/Pexilane/utils/Zigzag.h"

namespace Pexilane {

namespace {

// The packet reader keeps its end offset in 16 bits, so longer packets are refused.
constexpr size_t MAX_PACKET_END = 0xFFFF;

// Returns the first entry whose name matches exactly, or null; a null on either side does not
// match.
const EnumEntry* findEntry(const MetaField& field, const char* name) {
    for (const EnumEntry& entry : field.entries) {
        if (entry.name.raw() != nullptr && name != nullptr && std::strcmp(entry.name.raw(), name) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

bool isListedCode(const MetaField& field, uint8_t code) {
    for (const EnumEntry& entry : field.entries) {
        if (entry.code == code) {
            return true;
        }
    }
    return false;
}

// Guards the switch in writeValue. Kinds 0 to 12 are single values and 13 to 25 are lists of the
// same types in the same order, so the remainder gives the type and the comparison tells a list
// from a single value. Kind 15 is 13 + 2 and therefore fits a repeated field of the type numbered
// 2.
bool kindFitsField(const MetaField& field, unsigned kind) {
    // Tested before the remainder is taken, so that a FieldValue holding nothing is not mistaken
    // for one of the types.
    if (kind >= VALUELESS_KIND) {
        return false;
    }
    const auto kindType = static_cast<FieldType>(kind % FIELD_TYPE_COUNT);
    // Enum fields also take text, single or in a list; writeEnumText then turns each name into its
    // code.
    const bool textForEnum = (kind == 9 || kind == 22) && field.type == FieldType::Enum;
    return (field.type == kindType || textForEnum) && field.isRepeated() == (kind >= FIELD_TYPE_COUNT);
}

// Declared ahead because the calls form a circle: a packet writes values, and a DataMap value
// writes a nested packet.
template <typename Sink>
bool writePacket(Sink& sink, const Meta& meta, const DataMap& values, unsigned depth);

// Only the one-byte code goes out, so a reader gets an EnumType back even though the caller
// supplied text. For a name that is not listed, the permitted names are passed to pqpr and the
// write fails.
template <typename Sink>
bool writeEnumText(Sink& sink, const MetaField& field, const SafeString& text) {
    const EnumEntry* entry = findEntry(field, text.raw());
    if (entry == nullptr) {
        pqpr("Invalid ENUM value %s ", text.raw() != nullptr ? text.raw() : "");
        for (const EnumEntry& listed : field.entries) {
            pqpr("Enum %s", listed.name.raw() != nullptr ? listed.name.raw() : "");
        }
        return false;
    }
    return putU8(sink, entry->code);
}

// The length goes first and no terminator follows; readText relies on that length alone.
template <typename Sink>
bool writeText(Sink& sink, const SafeString& text) {
    return putVarint(sink, text.length()) && sink.put(text.raw(), text.length());
}

// A nested packet goes out as its length and then its bytes.
template <typename Sink>
bool writeNestedPacket(Sink& sink, const Meta& meta, const DataMap& map, unsigned depth) {
    // The length comes before the packet, so the packet is measured first. A value that cannot be
    // encoded therefore fails before any byte of this nested packet reaches the real sink.
    CountingSink counter;
    if (!writePacket(counter, meta, map, depth)) {
        return false;
    }
    if constexpr (Sink::COUNTING) {
        // Adds the length prefix and the packet in one step. A 10-byte packet with a one-byte
        // prefix adds 11.
        sink.count += Varint::encodedSize(counter.count) + counter.count;
        return true;
    } else {
        return putVarint(sink, counter.count) && writePacket(sink, meta, map, depth);
    }
}

// Writes the count and then each element at its full size. A null list is an error, while an empty
// one is valid and goes out as a count of zero.
template <typename Sink, typename T>
bool writeRawList(Sink& sink, const SharedList<T>& list) {
    if (!list) {
        return false;
    }
    if (!putVarint(sink, list->size)) {
        return false;
    }
    for (const T& element : *list) {
        uint8_t bytes[sizeof(T)];
        // A bool is written as exactly 0 or 1, independent of how the platform represents it;
        // other types go out in their memory layout.
        if constexpr (std::is_same_v<T, bool>) {
            bytes[0] = element ? 1 : 0;
        } else {
            std::memcpy(bytes, &element, sizeof(T));
        }
        if (!sink.put(bytes, sizeof(T))) {
            return false;
        }
    }
    return true;
}

// Signed elements pass through zigzag first, which maps 0, -1, 1, -2 to 0, 1, 2, 3. Small negative
// numbers thus stay short instead of filling the longest varint.
template <typename Sink, typename T>
bool writeVarintList(Sink& sink, const SharedList<T>& list) {
    if (!list) {
        pqpr("Container is null");
        return false;
    }
    if (!putVarint(sink, list->size)) {
        return false;
    }
    for (const T& element : *list) {
        uint64_t encoded = 0;
        if constexpr (std::is_signed_v<T>) {
            encoded = Zigzag::encode(element);
        } else {
            encoded = element;
        }
        if (!putVarint(sink, encoded)) {
            return false;
        }
    }
    return true;
}

// The single place that decides how a value looks on the wire, used for measuring as well as for
// writing, so both passes agree on the size. readScalar and readRepeated mirror it by field type
// and have to change along with it.
template <typename Sink>
bool writeValue(Sink& sink, const MetaField& field, const FieldValue& value, unsigned depth) {
    const unsigned kind = value.kind();
    if (!kindFitsField(field, kind)) {
        return false;
    }
    // The case numbers are the positions of the alternatives in FieldValue. Each get names the
    // type at that position and is dereferenced without a test, so reordering the alternatives
    // means renumbering these cases.
    switch (kind) {
    case 0: return putU8(sink, static_cast<uint8_t>(*value.get<int8_t>()));
    case 1: return putVarint(sink, Zigzag::encode(*value.get<int16_t>()));
    case 2: return putVarint(sink, Zigzag::encode(*value.get<int32_t>()));
    case 3: return putVarint(sink, Zigzag::encode(*value.get<int64_t>()));
    case 4: return putU8(sink, *value.get<uint8_t>());
    case 5: return putVarint(sink, *value.get<uint16_t>());
    case 6: return putVarint(sink, *value.get<uint32_t>());
    case 7: return putVarint(sink, *value.get<uint64_t>());
    case 8: {
        uint8_t bytes[4];
        std::memcpy(bytes, value.get<float>(), 4);
        return sink.put(bytes, 4);
    }
    case 9: {
        const auto& text = *value.get<std::shared_ptr<SafeString>>();
        if (!text) {
            return false;
        }
        // The same text alternative serves two wire forms: a code for an Enum field, or length and
        // characters for a String field.
        return field.type == FieldType::Enum ? writeEnumText(sink, field, *text) : writeText(sink, *text);
    }
    case 10: return putU8(sink, static_cast<uint8_t>(*value.get<EnumType>()));
    case 11: return putU8(sink, *value.get<bool>() ? 1 : 0);
    case 12: {
        if (depth >= Serializer::MAX_DEPTH) {
            pqpr("Recursion limit reached");
            return false;
        }
        const auto& map = *value.get<std::shared_ptr<DataMap>>();
        if (!map) {
            return false;
        }
        if (!field.meta) {
            pqpr("Meta field must have a meta");
            return false;
        }
        // The nested packet runs one level deeper, matching the depth that readScalar reaches
        // through deserializeDataMap when it calls decode.
        return writeNestedPacket(sink, *field.meta, *map, depth + 1);
    }
    case 13: return writeRawList(sink, *value.get<SharedList<int8_t>>());
    case 14: return writeVarintList(sink, *value.get<SharedList<int16_t>>());
    case 15: return writeVarintList(sink, *value.get<SharedList<int32_t>>());
    case 16: return writeVarintList(sink, *value.get<SharedList<int64_t>>());
    case 17: return writeRawList(sink, *value.get<SharedList<uint8_t>>());
    case 18: return writeVarintList(sink, *value.get<SharedList<uint16_t>>());
    case 19: return writeVarintList(sink, *value.get<SharedList<uint32_t>>());
    case 20: return writeVarintList(sink, *value.get<SharedList<uint64_t>>());
    case 21: return writeRawList(sink, *value.get<SharedList<float>>());
    case 22: {
        const auto& list = *value.get<SharedList<SafeString>>();
        if (!list || !putVarint(sink, list->size)) {
            return false;
        }
        for (const SafeString& text : *list) {
            // In a list each text is translated separately, so one unknown enum name fails the
            // whole list.
            const bool ok = field.type == FieldType::Enum ? writeEnumText(sink, field, text) : writeText(sink, text);
            if (!ok) {
                return false;
            }
        }
        return true;
    }
    case 23: return writeRawList(sink, *value.get<SharedList<EnumType>>());
    case 24: return writeRawList(sink, *value.get<SharedList<bool>>());
    case 25: {
        if (depth >= Serializer::MAX_DEPTH) {
            pqpr("Recursion limit reached");
            return false;
        }
        const auto& list = *value.get<SharedList<DataMap>>();
        if (!list) {
            return false;
        }
        if (!field.meta) {
            pqpr("Meta field must have a meta");
            return false;
        }
        if (!putVarint(sink, list->size)) {
            return false;
        }
        for (const DataMap& map : *list) {
            // Packets in a list are charged two levels, not one. The reader does the same:
            // readRepeated adds one and deserializeDataMap adds another, so writer and reader hit
            // the limit at the same nesting.
            if (!writeNestedPacket(sink, *field.meta, map, depth + 2)) {
                pqpr("Failed to serialize DataMap item");
                return false;
            }
        }
        return true;
    }
    default: return false;
    }
}

// Writes the entries in the map's order, each as field id and value. It runs once to measure and
// once to write, so it has to produce the same bytes both times.
template <typename Sink>
bool writeBody(Sink& sink, const Meta& meta, const DataMap& values, unsigned depth) {
    for (const DataMap::Entry& entry : values) {
        // Entries are matched to fields by name, but only the id is transmitted. The reader
        // therefore needs a meta with the same ids to make sense of the packet.
        const MetaField* field = meta.field(entry.key.raw());
        if (field == nullptr) {
            pqpr("Wrong field name: %s", entry.key.raw() != nullptr ? entry.key.raw() : "");
            return false;
        }
        // Such a value is packed with the meta block itself, by Meta::write.
        if (field->isMetaHeld()) {
            pqpr("The field has a meta flag, it is not transmitted in the data");
            return false;
        }
        if (!putVarint(sink, field->id)) {
            pqpr("Failed to append field ID");
            return false;
        }
        if (!writeValue(sink, *field, entry.value, depth)) {
            pqpr("Failed to serialize field (%s)", field->name.raw());
            return false;
        }
    }
    return true;
}

// A packet is a version byte, a flags byte, the body length as a varint, and the body. An Int8
// field with id 0 and value 5 has a body of two bytes, 00 05, and makes a packet of five.
template <typename Sink>
bool writePacket(Sink& sink, const Meta& meta, const DataMap& values, unsigned depth) {
    if (depth >= Serializer::MAX_DEPTH) {
        pqpr("Recursion limit reached");
        return false;
    }
    // Needed in both modes, since the body length precedes the body. With nesting, inner packets
    // are measured again at each level above them, and the depth limit keeps that repetition
    // bounded.
    CountingSink body;
    if (!writeBody(body, meta, values, depth)) {
        return false;
    }
    if constexpr (Sink::COUNTING) {
        // The 2 stands for the version and flags bytes.
        sink.count += 2 + Varint::encodedSize(body.count) + body.count;
        return true;
    } else {
        // The flags byte starts as 0; serializeWithCrc sets its bit afterwards in the finished
        // buffer.
        if (!putU8(sink, Serializer::PACKET_VERSION) || !putU8(sink, 0) || !putVarint(sink, body.count) ||
            !writeBody(sink, meta, values, depth)) {
            pqpr("Failed to append data");
            return false;
        }
        return true;
    }
}

// Measures first so that the buffer can be sized once. spare is extra room for bytes the caller
// appends later, such as the two of a CRC. Returns an empty array when either pass fails.
ByteArray encodePacket(const Meta& meta, const DataMap& values, unsigned depth, size_t spare) {
    CountingSink counter;
    if (!writePacket(counter, meta, values, depth)) {
        return {};
    }
    ByteArray out;
    out.resize(counter.count + spare, true);
    AppendingSink sink{out};
    if (!writePacket(sink, meta, values, depth)) {
        return {};
    }
    return out;
}

// position must not exceed length. A count of zero from the decoder is taken as failure, and
// position then stays where it was, though value has been overwritten.
bool readVarint(const uint8_t* bytes, size_t length, size_t& position, uint64_t& value) {
    size_t count = 0;
    value = Varint::decode(bytes + position, bytes + length, &count);
    if (count == 0) {
        return false;
    }
    position += count;
    return true;
}

bool readText(const uint8_t* bytes, size_t length, size_t& position, SafeString& out) {
    uint64_t textLength = 0;
    // Compared while still 64 bits wide, before the casts below, so a huge length is refused and
    // not cut down to a small one. The subtraction is sound because a successful readVarint leaves
    // position within length.
    if (!readVarint(bytes, length, position, textLength) || textLength > length - position) {
        return false;
    }
    SafeString text(static_cast<size_t>(textLength) + 1, false);
    text.set(reinterpret_cast<const char*>(bytes + position), static_cast<size_t>(textLength));
    position += static_cast<size_t>(textLength);
    out = std::move(text);
    return true;
}

// Refuses a code that the field does not list, so decoded enum values stay within the meta's
// entries. The byte has been consumed by then, which is fine because callers give up on failure.
bool readEnumCode(const MetaField& field, const uint8_t* bytes, size_t length, size_t& position, uint8_t& code) {
    if (!extractFromBuffer(bytes, length, position, &code, 1)) {
        return false;
    }
    if (!isListedCode(field, code)) {
        pqpr("Invalid ENUM value for field");
        return false;
    }
    return true;
}

// Reads one nested packet, its length and then its bytes. The result is built in a local map, so
// map keeps its old content if anything fails. A nested packet that yields no entries is refused.
bool deserializeDataMap(const uint8_t* bytes, size_t length, size_t& position, const Meta& meta, DataMap& map,
                        unsigned depth) {
    if (depth >= Serializer::MAX_DEPTH) {
        pqpr("Recursion limit reached");
        return false;
    }
    uint64_t packetLength = 0;
    if (!readVarint(bytes, length, position, packetLength) || packetLength == 0 ||
        packetLength > length - position) {
        return false;
    }
    DataMap nested;
    // decode sees only the declared bytes of this packet, so offsets inside it count from its own
    // start. No checksum is handed down, as the caller's covers the outer packet.
    if (!Serializer::decode(meta, bytes + position, static_cast<size_t>(packetLength), depth + 1, std::nullopt,
                            nested) ||
        nested.empty()) {
        return false;
    }
    // Advances by the declared length, which keeps the outer reader in step however the inner
    // packet was laid out.
    position += static_cast<size_t>(packetLength);
    map = std::move(nested);
    return true;
}

// Reads into a plain byte array first, so the source needs no alignment and out is not touched
// when too few bytes remain.
template <typename T>
bool readFixed(const uint8_t* bytes, size_t length, size_t& position, T& out) {
    uint8_t raw[sizeof(T)];
    if (!extractFromBuffer(bytes, length, position, raw, sizeof(T))) {
        return false;
    }
    if constexpr (std::is_same_v<T, bool>) {
        // Any nonzero byte becomes true. Copying a byte such as 2 straight into a bool would give
        // it a value the language does not allow.
        out = raw[0] != 0;
    } else {
        std::memcpy(&out, raw, sizeof(T));
    }
    return true;
}

template <typename T>
bool readVarintElement(const uint8_t* bytes, size_t length, size_t& position, T& out) {
    uint64_t raw = 0;
    if (!readVarint(bytes, length, position, raw)) {
        return false;
    }
    // Signed types are decoded in the unsigned type of their own width, undoing the zigzag step of
    // the writer: raw 1 gives -1 and raw 4 gives 2.
    if constexpr (std::is_signed_v<T>) {
        using U = std::make_unsigned_t<T>;
        out = Zigzag::decode(static_cast<U>(raw));
    } else {
        out = static_cast<T>(raw);
    }
    return true;
}

// Reads a list count and refuses one that the remaining bytes cannot hold, so
// nothing is allocated for a count taken from damaged input.
bool readCount(const uint8_t* bytes, size_t length, size_t& position, size_t minElementBytes, size_t& count) {
    uint64_t raw = 0;
    // Dividing what remains avoids a product that could overflow. With 10 bytes left and 4-byte
    // elements at most 2 are accepted. minElementBytes must not be zero.
    if (!readVarint(bytes, length, position, raw) || raw > (length - position) / minElementBytes) {
        return false;
    }
    count = static_cast<size_t>(raw);
    return true;
}

// Creates the whole list and fills it in place through readElement, which advances the same
// position that this function was given. value is assigned only after the last element was read,
// so a failure halfway leaves it alone.
template <typename T, typename ReadElement>
bool readList(const uint8_t* bytes, size_t length, size_t& position, size_t minElementBytes, FieldValue& value,
              ReadElement readElement) {
    size_t count = 0;
    if (!readCount(bytes, length, position, minElementBytes, count)) {
        return false;
    }
    auto list = std::make_shared<tw::container<T>>(count);
    for (size_t i = 0; i < count; ++i) {
        if (!readElement(list->data[i])) {
            return false;
        }
    }
    value = std::move(list);
    return true;
}

// Each case assigns a variable of exactly the field's C++ type, because that type selects the
// alternative in FieldValue. An int32_t stored for an Int16 field would be refused by
// kindFitsField if the value were written again.
bool readScalar(const MetaField& field, const uint8_t* bytes, size_t length, size_t& position, FieldValue& value,
                unsigned depth) {
    switch (field.type) {
    case FieldType::Int8: { int8_t v; if (!readFixed(bytes, length, position, v)) return false; value = v; return true; }
    case FieldType::UInt8: { uint8_t v; if (!readFixed(bytes, length, position, v)) return false; value = v; return true; }
    case FieldType::Float: { float v; if (!readFixed(bytes, length, position, v)) return false; value = v; return true; }
    case FieldType::Bool: { bool v; if (!readFixed(bytes, length, position, v)) return false; value = v; return true; }
    case FieldType::Int16: { int16_t v; if (!readVarintElement(bytes, length, position, v)) return false; value = v; return true; }
    case FieldType::Int32: { int32_t v; if (!readVarintElement(bytes, length, position, v)) return false; value = v; return true; }
    case FieldType::Int64: { int64_t v; if (!readVarintElement(bytes, length, position, v)) return false; value = v; return true; }
    case FieldType::UInt16: { uint16_t v; if (!readVarintElement(bytes, length, position, v)) return false; value = v; return true; }
    case FieldType::UInt32: { uint32_t v; if (!readVarintElement(bytes, length, position, v)) return false; value = v; return true; }
    case FieldType::UInt64: { uint64_t v; if (!readVarintElement(bytes, length, position, v)) return false; value = v; return true; }
    case FieldType::String: {
        SafeString text;
        if (!readText(bytes, length, position, text)) {
            return false;
        }
        value = std::move(text);
        return true;
    }
    case FieldType::Enum: {
        uint8_t code = 0;
        if (!readEnumCode(field, bytes, length, position, code)) {
            return false;
        }
        // The code is kept as an EnumType even if the writer started from text; the name can be
        // found again in the field's entries.
        value = static_cast<EnumType>(code);
        return true;
    }
    case FieldType::DataMap: {
        if (!field.meta) {
            pqpr("Meta field must have a meta");
            return false;
        }
        auto map = std::make_shared<DataMap>();
        if (!deserializeDataMap(bytes, length, position, *field.meta, *map, depth)) {
            return false;
        }
        value = std::move(map);
        return true;
    }
    }
    // Reached when the type is none of the listed ones, which can happen because Meta::unpack
    // casts the type byte without comparing it with them.
    pqpr("Unsupported field type");
    return false;
}

// The number given to readList is the smallest size one element can have on the wire: 4 for a
// float, and 1 for bytes and varints. A text or nested packet also needs at least 1, for its
// length. Raising it above the true minimum would refuse valid lists.
bool readRepeated(const MetaField& field, const uint8_t* bytes, size_t length, size_t& position, FieldValue& value,
                  unsigned depth) {
    // Both lambdas capture position by reference, so each element read moves the caller's offset
    // forward.
    auto fixed = [&](auto& element) { return readFixed(bytes, length, position, element); };
    auto varint = [&](auto& element) { return readVarintElement(bytes, length, position, element); };
    switch (field.type) {
    case FieldType::Int8: return readList<int8_t>(bytes, length, position, 1, value, fixed);
    case FieldType::UInt8: return readList<uint8_t>(bytes, length, position, 1, value, fixed);
    case FieldType::Float: return readList<float>(bytes, length, position, 4, value, fixed);
    case FieldType::Bool: return readList<bool>(bytes, length, position, 1, value, fixed);
    case FieldType::Int16: return readList<int16_t>(bytes, length, position, 1, value, varint);
    case FieldType::Int32: return readList<int32_t>(bytes, length, position, 1, value, varint);
    case FieldType::Int64: return readList<int64_t>(bytes, length, position, 1, value, varint);
    case FieldType::UInt16: return readList<uint16_t>(bytes, length, position, 1, value, varint);
    case FieldType::UInt32: return readList<uint32_t>(bytes, length, position, 1, value, varint);
    case FieldType::UInt64: return readList<uint64_t>(bytes, length, position, 1, value, varint);
    case FieldType::String:
        return readList<SafeString>(bytes, length, position, 1, value,
                                    [&](SafeString& text) { return readText(bytes, length, position, text); });
    case FieldType::Enum:
        return readList<EnumType>(bytes, length, position, 1, value, [&](EnumType& element) {
            uint8_t code = 0;
            if (!readEnumCode(field, bytes, length, position, code)) {
                return false;
            }
            element = static_cast<EnumType>(code);
            return true;
        });
    case FieldType::DataMap:
        if (!field.meta) {
            pqpr("Meta field must have a meta");
            return false;
        }
        return readList<DataMap>(bytes, length, position, 1, value, [&](DataMap& map) {
            // The extra level pairs with the depth + 2 used in writeValue for packets in a list.
            return deserializeDataMap(bytes, length, position, *field.meta, map, depth + 1);
        });
    }
    pqpr("Unsupported field type");
    return false;
}

} // namespace

ByteArray Serializer::serialize(const Meta& meta, const DataMap& values, unsigned depth) {
    return encodePacket(meta, values, depth, 0);
}

ByteArray Serializer::serializeWithCrc(const Meta& meta, const DataMap& values, uint16_t* crcOut) {
    // The two spare bytes are for the CRC appended below.
    ByteArray out = encodePacket(meta, values, 0, 2);
    // The flags byte at offset 1 is changed next, so an empty result from a failed encode must
    // stop here.
    if (out.size <= 1) {
        pqpr("Buffer too small");
        return {};
    }
    // Set before the checksum is taken, because decode computes the CRC over the flags byte as
    // well. The body length is not changed, so the trailer lies outside the body.
    out.data[1] |= PACKET_FLAG_CRC;
    const uint16_t crc = CRC16::crc(out.data, out.size);
    AppendingSink sink{out};
    if (!putU16(sink, crc)) {
        pqpr("Failed to append CRC16");
        return {};
    }
    if (crcOut != nullptr) {
        *crcOut = crc;
    }
    return out;
}

// Checks the frame first, then the checksum, and only then the fields. Everything goes into a
// local map that is moved to out at the end, so out is unchanged on failure.
bool Serializer::decode(const Meta& meta, const uint8_t* bytes, size_t length, unsigned depth,
                        std::optional<uint16_t> expectedCrc, DataMap& out) {
    if (depth >= MAX_DEPTH) {
        pqpr("Recursion limit reached");
        return false;
    }
    // The smallest input that passes has three bytes: version, flags and one byte of body length.
    if (bytes == nullptr || length <= 2) {
        pqpr("Buffer too small");
        return false;
    }
    if (bytes[0] != PACKET_VERSION) {
        pqpr("Unsupported version");
        return false;
    }
    size_t position = 2;
    uint64_t bodyLength = 0;
    readVarint(bytes, length, position, bodyLength);
    // Compared against what remains so that a huge length cannot wrap the sum.
    if (bodyLength > length - position || position + bodyLength > MAX_PACKET_END) {
        pqpr("Invalid data size");
        return false;
    }
    // The offset just past the body, where a CRC trailer begins if there is one. Bytes further on
    // are not an error.
    const size_t end = position + static_cast<size_t>(bodyLength);
    if ((bytes[1] & PACKET_FLAG_CRC) != 0) {
        if (length - end < 2) {
            pqpr("Buffer too small for CRC16");
            return false;
        }
        const uint16_t stored = readU16(bytes + end);
        // With the CRC flag set, the stored trailer decides and a different expectedCrc is only
        // passed to pqpr. expectedCrc decides the outcome only for a packet without the flag, in
        // the branch below.
        if (expectedCrc && *expectedCrc != stored) {
            pqpr("Data has CRC, but input CRC16 mismatch");
        }
        if (CRC16::crc(bytes, end) != stored) {
            pqpr("CRC16 mismatch");
            return false;
        }
    } else if (expectedCrc && CRC16::crc(bytes, end) != *expectedCrc) {
        pqpr("CRC16 mismatch");
        return false;
    }

    DataMap values;
    while (position < end) {
        uint64_t id = 0;
        if (!readVarint(bytes, length, position, id)) {
            return false;
        }
        const MetaField* field = nullptr;
        // Packets carry ids while the meta's index is by name, hence the scan. The first field
        // with the id is taken.
        for (const MetaField& candidate : meta.fields()) {
            if (candidate.id == static_cast<uint16_t>(id)) {
                field = &candidate;
                break;
            }
        }
        if (field == nullptr) {
            pqpr("Wrong field ID: %d", static_cast<int>(id));
            return false;
        }
        FieldValue value;
        if (!deserializeField(*field, bytes, length, position, value, depth)) {
            pqpr("Failed to deserialize field (%s)", field->name.raw());
            return false;
        }
        // If the map refuses the entry, the whole packet fails and no partial result is given out.
        if (!values.emplace(field->name.raw(), value)) {
            pqpr("Failed to emplace field (%s)", field->name.raw());
            return false;
        }
    }
    // An empty body is passed to pqpr but still counts as success.
    if (values.empty()) {
        pqpr("deserialize: No data available (%s)", meta.name().raw() != nullptr ? meta.name().raw() : "");
    }
    out = std::move(values);
    return true;
}

// A failed decode and a packet without fields both come back as an empty map; call decode where
// the difference matters.
DataMap Serializer::deserialize(const Meta& meta, const ByteArray& bytes, unsigned depth,
                                std::optional<uint16_t> expectedCrc) {
    DataMap values;
    if (!decode(meta, bytes.data, bytes.size, depth, expectedCrc, values)) {
        return {};
    }
    return values;
}

// Runs the real encoder with a counting sink, so the size cannot drift from what writeField
// produces. size is set only on success.
bool Serializer::measureField(const MetaField& field, const FieldValue& value, unsigned depth, size_t& size) {
    CountingSink counter;
    if (!writeValue(counter, field, value, depth)) {
        return false;
    }
    size = counter.count;
    return true;
}

// Appends to the buffer without measuring first. Meta::write calls it for held values after its
// own counting pass.
bool Serializer::writeField(const MetaField& field, const FieldValue& value, ByteArray& buffer, unsigned depth) {
    AppendingSink sink{buffer};
    return writeValue(sink, field, value, depth);
}

bool Serializer::serializeField(const MetaField& field, const FieldValue& value, ByteArray& buffer, unsigned depth) {
    if (depth > MAX_DEPTH - 1) {
        pqpr("Recursion limit reached");
        return false;
    }
    size_t size = 0;
    // Measuring first also rejects a value that does not fit the field, before the buffer is
    // touched.
    if (!measureField(field, value, depth, size)) {
        return false;
    }
    buffer.resize(buffer.size + size, true);
    return writeField(field, value, buffer, depth);
}

bool Serializer::deserializeField(const MetaField& field, const ByteArray& bytes, size_t& position, FieldValue& value,
                                  unsigned depth) {
    return deserializeField(field, bytes.data, bytes.size, position, value, depth);
}

bool Serializer::deserializeField(const MetaField& field, const uint8_t* bytes, size_t length, size_t& position,
                                  FieldValue& value, unsigned depth) {
    if (depth > MAX_DEPTH - 1) {
        pqpr("Recursion limit reached");
        return false;
    }
    // The helpers compute length - position without a sign, so a position past the end has to be
    // stopped here.
    if (bytes == nullptr || position > length) {
        return false;
    }
    return field.isRepeated() ? readRepeated(field, bytes, length, position, value, depth)
                              : readScalar(field, bytes, length, position, value, depth);
}

// Skips the first varint and returns the second one. For the bytes 05 07 the result is 7.
// 0xFFFFFFFF means that the input was empty or that nothing follows the first varint, so it cannot
// be told apart from an id of that value.
uint32_t Serializer::getMetaIdFromPacket(const ByteArray& bytes) {
    if (bytes.size == 0) {
        return 0xFFFFFFFFu;
    }
    size_t count = 0;
    Varint::decode(bytes.data, bytes.data + bytes.size, &count);
    if (count >= bytes.size) {
        return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(Varint::decode(bytes.data + count, bytes.data + bytes.size));
}

// Tries each offset from position on as the start of a packet and returns a copy of the first
// candidate that fits, or an empty array. The test looks only at lengths, not at versions or
// checksums, so the result still has to be decoded to be trusted.
ByteArray Serializer::getPacket(const ByteArray& bytes, size_t position) {
    for (size_t start = position; start < bytes.size; ++start) {
        size_t count = 0;
        const uint64_t value = Varint::decode(bytes.data + start, bytes.data + bytes.size, &count);
        if (start + count >= bytes.size) {
            continue;
        }
        // The whole size is the varint's value plus the bytes of the varint itself plus 2. If the
        // varint at start is 01, the size is 1 + 1 + 2 = 4, and the candidate is taken if 4 bytes
        // remain.
        const size_t size = static_cast<uint16_t>(value + count + 2);
        if (size > bytes.size - start) {
            // Moves on by a single byte, since a length that does not fit says nothing about where
            // the next packet begins.
            continue;
        }
        ByteArray out;
        if (size > 0) {
            out.resize(size);
            std::memcpy(out.data, bytes.data + start, size);
        }
        return out;
    }
    return {};
}

} // namespace Pexilane
