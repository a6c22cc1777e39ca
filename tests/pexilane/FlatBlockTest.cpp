// The in-place block reader against the full decoder: same reading, or a decline, for every block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/Pexilane/core/FlatBlock.h"
#include "lib/Pexilane/core/Meta.h"
#include "lib/Pexilane/core/MetaHash.h"
#include "lib/Pexilane/core/Serializer.h"
#include "tests/pexilane/ByteArrays.h"
#include "tests/pexilane/PqprCapture.h"

using namespace Pexilane;

// The in-place reader must describe every block it accepts exactly as the full decoder does, and
// must decline every block the full decoder refuses or reports anything about. Both readings are
// written out as one line of text and compared.

namespace {

// The helpers build blocks with the library's own writers and turn what each reader makes of the
// bytes into text. fullReading goes through Meta::unpack and Serializer::decode, flatReading
// through readFlatBlock, and both descriptions format plain values here, so a difference in the
// text comes from the decoding and not from the printing. An empty string stands for a refusal on
// either side. Intact blocks must give equal, non-empty text; damaged ones are compared when the
// in-place reader accepts them; the last test lists blocks it must decline.
std::string scalarText(FieldType type, uint64_t bits, std::string_view text) {
    switch (type) {
    case FieldType::String: return "'" + std::string(text) + "'";
    // Narrowing before printing makes the upper bits irrelevant: for an Int8, both 0xFB and its
    // sign-extended 64-bit form print as -5.
    case FieldType::Int8: return std::to_string(static_cast<int8_t>(bits));
    case FieldType::Int16: return std::to_string(static_cast<int16_t>(bits));
    case FieldType::Int32: return std::to_string(static_cast<int32_t>(bits));
    case FieldType::Int64: return std::to_string(static_cast<int64_t>(bits));
    // Unsigned numbers, booleans, enum codes and floats end up here. A float is printed as its bit
    // pattern, 0.1f as 1036831949, so the comparison is exact and no rounding can hide a
    // difference.
    default: return std::to_string(bits);
    }
}

// Folds whichever alternative the variant holds into 64 bits, the form the in-place reader uses
// for its scalars, so scalarText can serve both sides.
uint64_t bitsOf(const FieldValue& value) {
    return std::visit(
        [](const auto& held) -> uint64_t {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, float>) {
                uint32_t bits = 0;
                std::memcpy(&bits, &held, 4);
                return bits;
            } else if constexpr (std::is_same_v<T, EnumType>) {
                return static_cast<uint8_t>(held);
            } else if constexpr (std::is_signed_v<T> && std::is_integral_v<T>) {
                // Going through int64_t extends the sign, so an int8_t of -5 becomes
                // 0xFFFFFFFFFFFFFFFB.
                return static_cast<uint64_t>(static_cast<int64_t>(held));
            } else if constexpr (std::is_integral_v<T>) {
                return static_cast<uint64_t>(held);
            } else {
                // Alternatives that are not plain scalars get a fixed marker, which keeps the
                // visitor compiling for all of them. Strings and lists do not get this far,
                // because fullValueText deals with them first.
                return 0xDEAD;
            }
        },
        value.variant());
}

// Strings are handled before the kind check. Building the text from raw() stops at the first zero
// byte, so the three-byte value "a\0b" reads as 'a', and the in-place reader has to cut it at the
// same place.
std::string fullValueText(FieldType type, const FieldValue& value) {
    if (const auto* text = value.get<std::shared_ptr<SafeString>>()) {
        return "'" + std::string((*text)->raw()) + "'";
    }
    // If the held type differs from the declared one, the kind number is written instead. A list
    // of int8_t gives "kind 13", text that describeFlat does not produce for a value, so the
    // mismatch shows up in the comparison.
    if (static_cast<unsigned>(type) != value.kind() && !(type == FieldType::Enum && value.kind() == 10)) {
        return "kind " + std::to_string(value.kind());
    }
    return scalarText(type, bitsOf(value), {});
}

// Writes the meta name and flags, then the fields in order with their enum entries and any value
// held in the meta, and after the bar the packet's values. describeFlat has to keep exactly this
// layout.
std::string describeFull(const Meta& meta, const DataMap& values) {
    std::string out = std::string(meta.name().raw()) + " flags " + std::to_string(meta.flags()) + ":";
    for (const MetaField& field : meta.fields()) {
        out += " " + std::string(field.name.raw()) + "/" + std::to_string(static_cast<int>(field.type)) + "/" +
               std::to_string(field.flags);
        for (const EnumEntry& entry : field.entries) {
            out += " <" + std::string(entry.name.raw()) + "=" + std::to_string(entry.code) + ">";
        }
        if (field.value) {
            out += "=" + fullValueText(field.type, *field.value);
        }
    }
    out += " |";
    for (const DataMap::Entry& entry : values) {
        // Packet entries carry only a key, so the declared type is looked up in the meta. The keys
        // must therefore name fields of this meta.
        const MetaField* field = meta.field(entry.key.raw());
        out += " " + std::string(entry.key.raw()) + "=" + fullValueText(field->type, entry.value);
    }
    return out;
}

std::string describeFlat(const FlatBlock& block) {
    std::string out = std::string(block.name) + " flags " + std::to_string(block.flags) + ":";
    for (size_t i = 0; i < block.fieldCount; ++i) {
        const FlatField& field = block.fields[i];
        out += " " + std::string(field.name) + "/" + std::to_string(static_cast<int>(field.type)) + "/" +
               std::to_string(field.flags);
        block.forEachEntry(field, [&](std::string_view name, uint8_t code) {
            out += " <" + std::string(name) + "=" + std::to_string(code) + ">";
        });
        if (field.isMetaHeld()) {
            out += "=" + scalarText(field.type, field.value.bits, field.value.text);
        }
    }
    out += " |";
    for (size_t i = 0; i < block.valueCount; ++i) {
        // A flat value refers to its field by index instead of by name. Walking the values in
        // stored order means that a different packet order also changes the text.
        const FlatField& field = block.fields[block.values[i].field];
        out += " " + std::string(field.name) + "=" + scalarText(field.type, block.values[i].value.bits,
                                                                block.values[i].value.text);
    }
    return out;
}

// What the full decoder makes of a block, or "" when it refuses it or prints anything.
std::string fullReading(const std::vector<uint8_t>& block) {
    std::string description;
    // The returns inside the lambda leave just the lambda, with the description still empty, so a
    // refusal ends up as "".
    const std::string printed = capturePqpr([&] {
        const auto meta = Meta::unpack(block.data(), block.size());
        if (!meta) {
            return;
        }
        DataMap values;
        const size_t metaSize = Meta::getPacketMetaSize(block.data(), block.size());
        // When the meta fills the whole block there is no packet to decode, and the block is
        // described with an empty value map.
        if (metaSize < block.size() &&
            !Serializer::decode(*meta, block.data() + metaSize, block.size() - metaSize, 0, std::nullopt, values)) {
            return;
        }
        description = describeFull(*meta, values);
    });
    // A decoder that succeeds but prints something counts as a refusal too, because the in-place
    // reader has no means to report the message and must leave such blocks alone.
    return printed.empty() ? description : "";
}

std::string flatReading(const std::vector<uint8_t>& block) {
    FlatBlock flat;
    return readFlatBlock(block.data(), block.size(), flat) ? describeFlat(flat) : "";
}

tw::LinkedList<EnumEntry> modes() {
    tw::LinkedList<EnumEntry> out;
    out.push_back(EnumEntry{SafeString("idle"), 0});
    out.push_back(EnumEntry{SafeString("run"), 7});
    out.push_back(EnumEntry{SafeString("idle"), 9});  // a later entry of the same name
    return out;
}

FieldValue text(const char* chars, size_t length) {
    FieldValue value;
    // One byte more than the length leaves room for the terminator. The length is passed
    // explicitly because a plain C string would end at an embedded zero byte.
    SafeString s(length + 1, false);
    s.set(chars, length);
    value = std::move(s);
    return value;
}

// Joins the packed meta and the packet into one block; withCrc applies to both parts alike.
std::vector<uint8_t> blockOf(const Meta& meta, const DataMap& values, bool withCrc) {
    std::vector<uint8_t> block = bytesOf(withCrc ? meta.packWithCrc() : meta.pack());
    // Without values no packet is added at all. A packet that is present but has no values is a
    // different case, which the in-place reader declines.
    if (!values.empty()) {
        const auto packet =
            bytesOf(withCrc ? Serializer::serializeWithCrc(meta, values) : Serializer::serialize(meta, values));
        block.insert(block.end(), packet.begin(), packet.end());
    }
    return block;
}

// A typical configuration block: a few plain fields, a UUID and an instance held in the meta.
std::vector<uint8_t> typicalBlock() {
    Meta meta("bench");
    meta.addField("speed", FieldType::UInt32, false);
    meta.addField("payload", FieldType::String, false);
    meta.addMetaField("__uuid", FieldType::String, text("00000000-0000-0000-0000-000000000002", 36), false);
    meta.addMetaField("__instance", FieldType::UInt16, FieldValue(uint16_t{1}), false);
    DataMap values;
    values.insert_or_assign("speed", FieldValue(uint32_t{1}));
    values.insert_or_assign("payload", text("pppppppp", 8));
    return blockOf(meta, values, false);
}

// Every scalar type, held in the meta and in the packet, with the CRC-16 trailers.
std::vector<uint8_t> everyScalarBlock(bool withCrc) {
    Meta meta("all");
    // The values sit at the edges of their types or are negative where possible, so a wrong width
    // or a lost sign changes the text.
    meta.addMetaField("i8", FieldType::Int8, FieldValue(int8_t{-5}), false);
    meta.addMetaField("i64", FieldType::Int64, FieldValue(int64_t{INT64_MIN}), false);
    meta.addMetaField("f", FieldType::Float, FieldValue(0.1f), false);
    meta.addMetaField("b", FieldType::Bool, FieldValue(true), false);
    // Code 7 is "run" in modes(); the packet field "state" uses 9, the code of the entry whose
    // name is repeated.
    meta.addMetaField("mode", FieldType::Enum, FieldValue(EnumType{7}), false, modes());
    meta.addMetaField("cut", FieldType::String, text("a\0b", 3), false);
    meta.addField("i16", FieldType::Int16, false);
    meta.addField("i32", FieldType::Int32, false);
    meta.addField("u8", FieldType::UInt8, false);
    meta.addField("u16", FieldType::UInt16, false);
    meta.addField("u64", FieldType::UInt64, false);
    meta.addField("state", FieldType::Enum, false, modes());
    meta.addField("empty", FieldType::String, false);
    meta.addField("on", FieldType::Bool, false);
    DataMap values;
    // u64 is inserted first although its field is declared after i16, i32, u8 and u16, so the
    // order of the values differs from the order of the fields.
    values.insert_or_assign("u64", FieldValue(uint64_t{UINT64_MAX}));
    values.insert_or_assign("i16", FieldValue(int16_t{-300}));
    values.insert_or_assign("i32", FieldValue(int32_t{INT32_MIN}));
    values.insert_or_assign("u8", FieldValue(uint8_t{255}));
    values.insert_or_assign("u16", FieldValue(uint16_t{65535}));
    values.insert_or_assign("state", FieldValue(EnumType{9}));
    values.insert_or_assign("empty", text("", 0));
    values.insert_or_assign("on", FieldValue(true));
    return blockOf(meta, values, withCrc);
}

std::vector<uint8_t> metaOnlyBlock() {
    Meta meta("m");
    meta.addMetaField("__uuidDescr", FieldType::String, text("d", 1), false);
    meta.addField("x", FieldType::Int8, false);
    return blockOf(meta, {}, false);
}

} // namespace

TEST(PexilaneFlatBlock, ReadsPlainBlocksAsTheFullDecoderDoes) {
    const struct {
        const char* name;
        std::vector<uint8_t> block;
    } rows[] = {
        {"typical", typicalBlock()},
        {"every scalar", everyScalarBlock(false)},
        {"every scalar with CRC-16", everyScalarBlock(true)},
        {"meta without packet", metaOnlyBlock()},
    };
    for (const auto& row : rows) {
        const std::string full = fullReading(row.block);
        // Without this check, two refusals would compare equal as empty strings and the row would
        // pass without having tested anything.
        ASSERT_NE(full, "") << row.name;
        EXPECT_EQ(flatReading(row.block), full) << row.name;
    }
}

// Flipping bits anywhere in a block: whatever the in-place reader still accepts, the full decoder
// accepts silently and reads the same way.
TEST(PexilaneFlatBlock, DamagedBlocksAreReadAlikeOrDeclined) {
    for (const auto& original : {typicalBlock(), everyScalarBlock(false), everyScalarBlock(true), metaOnlyBlock()}) {
        for (size_t at = 0; at < original.size(); ++at) {
            // The masks change the lowest bit, the highest bit and all bits of one byte. The block
            // is copied afresh each time, so damage does not add up.
            for (uint8_t flip : {0x01, 0x80, 0xFF}) {
                std::vector<uint8_t> block = original;
                block[at] ^= flip;
                const std::string flat = flatReading(block);
                // Declining is allowed for a damaged block. If the in-place reader accepts one
                // that the full decoder refuses, the full reading is "" and the comparison fails.
                if (!flat.empty()) {
                    EXPECT_EQ(flat, fullReading(block)) << "byte " << at << " ^ " << int{flip};
                }
            }
        }
        // Cut short at every length: the declared sizes no longer fit.
        for (size_t length = 17; length < original.size(); ++length) {
            const std::vector<uint8_t> block(original.begin(), original.begin() + static_cast<long>(length));
            const std::string flat = flatReading(block);
            if (!flat.empty()) {
                EXPECT_EQ(flat, fullReading(block)) << "length " << length;
            }
        }
    }
}

TEST(PexilaneFlatBlock, LeavesOtherBlocksToTheFullDecoder) {
    // Two fields of one name: the full decoder merges them into one field, and so takes the hash
    // over one field; a hash taken over both makes it refuse the block.
    std::vector<uint8_t> twice;
    {
        Meta one("m");
        one.addField("a", FieldType::UInt8, false);
        const std::vector<uint8_t> packed = bytesOf(one.pack());
        twice = packed;
        // The 17 header bytes and the one-byte name "m" make 18; what follows is the 7-byte record
        // of field "a". The block grows from 25 to 32 bytes.
        twice.insert(twice.end(), packed.begin() + 18, packed.end());  // the field "a" again
        // Byte 6 is the low byte of the body size, which leaves out the header: 32 - 17 = 15. Byte
        // 12 is the field count. The hash stays the one taken over a single field.
        twice[6] = static_cast<uint8_t>(twice.size() - 17);
        twice[12] = 2;
    }
    std::vector<uint8_t> twiceHashedTwice = twice;
    {
        // Recomputes the meta hash by hand: the name and a zero byte, then twice the field's name,
        // its type and a zero byte. The result replaces bytes 8 to 11, where the header stores the
        // hash.
        uint32_t hash = meta_hash::crc32Byte(meta_hash::continueText(meta_hash::START, "m", 1), 0);
        for (int i = 0; i < 2; ++i) {
            hash = meta_hash::continueText(hash, "a", 1);
            hash = meta_hash::crc32Byte(hash, static_cast<uint8_t>(FieldType::UInt8));
            hash = meta_hash::crc32Byte(hash, 0);
        }
        std::memcpy(twiceHashedTwice.data() + 8, &hash, 4);  // little-endian host
    }
    auto nested = std::make_shared<Meta>("inner");
    nested->addField("v", FieldType::UInt8, false);
    Meta withNested("outer");
    withNested.addField("child", FieldType::DataMap, false, {}, nested);
    Meta withList("list");
    withList.addMetaField("l", FieldType::UInt8, FieldValue(std::make_shared<tw::container<uint8_t>>(2)), true);
    Meta emptyPacket("e");
    emptyPacket.addField("x", FieldType::UInt8, false);
    std::vector<uint8_t> withEmptyPacket = bytesOf(emptyPacket.pack());
    withEmptyPacket.insert(withEmptyPacket.end(), {0x0A, 0x00, 0x00});  // a packet without values

    const struct {
        const char* name;
        std::vector<uint8_t> block;
    } rows[] = {
        {"repeated field name", twice},
        {"repeated field name, hashed as two fields", twiceHashedTwice},
        {"nested meta", bytesOf(withNested.pack())},
        {"list held in the meta", bytesOf(withList.pack())},
        {"packet without values", withEmptyPacket},
    };
    for (const auto& row : rows) {
        // Just the in-place reader is asked here. Declining says nothing against the block itself;
        // it hands the decision to the full decoder.
        EXPECT_EQ(flatReading(row.block), "") << row.name;
    }
}
