// The data-packet codec: the worked example, each value's encoding, round trips, refusals, edge cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Pexilane/core/Meta.h"
#include "lib/Pexilane/core/Serializer.h"
#include "tests/pexilane/ByteArrays.h"
#include "tests/pexilane/PqprCapture.h"

using namespace Pexilane;

namespace {

// Checks the codec by building a Meta and a DataMap, then comparing the packet bytes, the decoded
// map and the printed lines with expected values. A packet starts with 0x0A, a flag byte that is 1
// when a CRC follows, and a varint body length; the body is a run of field ids, each followed by
// its value. Ids follow the order in which fields are added to the Meta, from 0, so that order
// decides the expected bytes. Failures show up as an empty packet or map plus text caught by
// capturePqpr.
template <typename T>
FieldValue listOf(std::initializer_list<T> elements) {
    auto list = std::make_shared<tw::container<T>>(elements.size());
    size_t i = 0;
    for (const T& e : elements) {
        list->data[i++] = e;
    }
    return FieldValue(list);
}

FieldValue textOf(const char* text) {
    FieldValue value;
    value = SafeString(text);
    return value;
}

// The order matters as well as the codes: a refused enum name prints the entries in this order,
// "on" before "off".
tw::LinkedList<EnumEntry> onOff() {
    tw::LinkedList<EnumEntry> out;
    out.push_back(EnumEntry{SafeString("on"), 1});
    out.push_back(EnumEntry{SafeString("off"), 0});
    return out;
}

// The packet of a one-field meta holding `value`, without the 3-byte header and field id.
std::vector<uint8_t> encodedValue(FieldType type, bool repeated, const FieldValue& value) {
    // The only field gets id 0, and its name must match the key inserted into the map below. The
    // enum entries are supplied only for the Enum type.
    Meta meta("m");
    meta.addField("f", type, repeated, type == FieldType::Enum ? onOff() : tw::LinkedList<EnumEntry>{});
    DataMap values;
    values.insert_or_assign("f", value);
    const auto packet = bytesOf(Serializer::serialize(meta, values));
    // The four bytes dropped are 0x0A, the flags, the length and the id. That count holds while
    // the body is under 128 bytes, where the length varint takes one byte. A refused value gives
    // an empty packet, and the size check keeps the iterators inside it.
    return packet.size() < 4 ? std::vector<uint8_t>{} : std::vector<uint8_t>(packet.begin() + 4, packet.end());
}

} // namespace

TEST(PexilaneSerializer, WorkedExamplePacket) {
    Meta meta("abc");
    meta.addField("x", FieldType::Int8, false);
    DataMap values;
    values.insert_or_assign("x", FieldValue(int8_t{-1}));
    // The body length 2 covers the id 0x00 and the value 0xFF, which is -1 as a raw byte.
    EXPECT_EQ(bytesOf(Serializer::serialize(meta, values)), (std::vector<uint8_t>{0x0A, 0x00, 0x02, 0x00, 0xFF}));
    uint16_t crc = 0;
    const ByteArray withCrc = Serializer::serializeWithCrc(meta, values, &crc);
    // The CRC is appended low byte first, so 0x7D5C becomes 5C 7D. The length stays 2, so it does
    // not count the CRC bytes.
    EXPECT_EQ(bytesOf(withCrc), (std::vector<uint8_t>{0x0A, 0x01, 0x02, 0x00, 0xFF, 0x5C, 0x7D}));
    EXPECT_EQ(crc, 0x7D5C);

    for (const ByteArray* packet : {&withCrc}) {
        const DataMap read = Serializer::deserialize(meta, *packet);
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(*read.find("x")->value.get<int8_t>(), -1);
    }
    std::string lines = capturePqpr([&] {
        // The value passed in differs from the packet's own 0x7D5C. That prints a line but does
        // not stop decoding, so the entry is still returned.
        EXPECT_EQ(Serializer::deserialize(meta, withCrc, 0, uint16_t{0x1234}).size(), 1u);
    });
    EXPECT_EQ(lines, "Data has CRC, but input CRC16 mismatch\n");
}

TEST(PexilaneSerializer, ValueEncodings) {
    struct Row {
        const char* name;
        FieldType type;
        bool repeated;
        FieldValue value;
        std::vector<uint8_t> bytes;
    };
    // Signed integers wider than 8 bits are zigzag varints: -1 becomes 1 and 1 becomes 2, while
    // int8 stays a raw byte. 300 splits into its low seven bits 0x2C with the continuation bit,
    // giving 0xAC, and 300 >> 7 = 2. INT64_MIN zigzags to 64 one bits, which need nine groups of
    // seven and one more byte. Floats are four bytes, low byte first. Lists start with their
    // element count, and enum names are written as their codes.
    const Row rows[] = {
        {"int16 -1", FieldType::Int16, false, FieldValue(int16_t{-1}), {0x01}},
        {"int32 1", FieldType::Int32, false, FieldValue(int32_t{1}), {0x02}},
        {"uint16 300", FieldType::UInt16, false, FieldValue(uint16_t{300}), {0xAC, 0x02}},
        {"int64 min", FieldType::Int64, false, FieldValue(INT64_MIN),
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"float 1", FieldType::Float, false, FieldValue(1.0f), {0x00, 0x00, 0x80, 0x3F}},
        {"string abc", FieldType::String, false, textOf("abc"), {0x03, 'a', 'b', 'c'}},
        {"enum by name", FieldType::Enum, false, textOf("on"), {0x01}},
        {"enum by code", FieldType::Enum, false, FieldValue(EnumType{0}), {0x00}},
        {"bool", FieldType::Bool, false, FieldValue(true), {0x01}},
        {"empty list", FieldType::UInt32, true, listOf<uint32_t>({}), {0x00}},
        {"int8 list", FieldType::Int8, true, listOf<int8_t>({-1, 2}), {0x02, 0xFF, 0x02}},
        {"int16 list", FieldType::Int16, true, listOf<int16_t>({-1, 1}), {0x02, 0x01, 0x02}},
        {"string list", FieldType::String, true, listOf<SafeString>({"a", "bc"}), {0x02, 0x01, 'a', 0x02, 'b', 'c'}},
        {"enum names", FieldType::Enum, true, listOf<SafeString>({"off", "on"}), {0x02, 0x00, 0x01}},
        {"bool list", FieldType::Bool, true, listOf<bool>({true, false}), {0x02, 0x01, 0x00}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(encodedValue(row.type, row.repeated, row.value), row.bytes) << row.name;
    }
}

TEST(PexilaneSerializer, EveryTypeRoundTrips) {
    // One inner Meta is shared by the single map field and the repeated one, so both decode their
    // contents by the same schema.
    auto nested = std::make_shared<Meta>("inner");
    nested->addField("v", FieldType::UInt8, false);
    Meta meta("all");
    meta.addField("i8", FieldType::Int8, false);
    meta.addField("i64", FieldType::Int64, false);
    meta.addField("u64", FieldType::UInt64, true);
    meta.addField("f", FieldType::Float, true);
    meta.addField("s", FieldType::String, false);
    meta.addField("e", FieldType::Enum, true, onOff());
    meta.addField("map", FieldType::DataMap, false, {}, nested);
    meta.addField("maps", FieldType::DataMap, true, {}, nested);

    auto inner = std::make_shared<DataMap>();
    inner->insert_or_assign("v", FieldValue(uint8_t{7}));
    auto maps = std::make_shared<tw::container<DataMap>>(2);
    maps->data[0].insert_or_assign("v", FieldValue(uint8_t{1}));
    maps->data[1].insert_or_assign("v", FieldValue(uint8_t{2}));

    DataMap values;
    // The values sit at the edges where an encoding would slip: the lowest int8, a negative number
    // beyond 32 bits, and zero beside the largest uint64.
    values.insert_or_assign("i8", FieldValue(int8_t{-128}));
    values.insert_or_assign("i64", FieldValue(int64_t{-1234567890123}));
    values.insert_or_assign("u64", listOf<uint64_t>({0, UINT64_MAX}));
    values.insert_or_assign("f", listOf<float>({1.5f, -2.25f}));
    values.insert_or_assign("s", textOf("text"));
    values.insert_or_assign("e", listOf<EnumType>({EnumType{1}, EnumType{0}}));
    values.insert_or_assign("map", FieldValue(inner));
    values.insert_or_assign("maps", FieldValue(maps));

    const ByteArray packet = Serializer::serializeWithCrc(meta, values);
    // Stopping here matters, because the lookups below dereference what they find and an empty
    // packet would give them nothing.
    ASSERT_GT(packet.size, 0u);
    const DataMap read = Serializer::deserialize(meta, packet);
    // Equal checksums compare the two maps as a whole; the direct lookups that follow confirm a
    // wide negative number and the second nested map by value.
    EXPECT_EQ(read.crc(), values.crc());
    EXPECT_EQ(*read.find("i64")->value.get<int64_t>(), -1234567890123);
    const auto& readMaps = *read.find("maps")->value.get<SharedList<DataMap>>();
    ASSERT_EQ(readMaps->size, 2u);
    EXPECT_EQ(*readMaps->data[1].find("v")->value.get<uint8_t>(), 2);
}

TEST(PexilaneSerializer, WriterRefusals) {
    Meta meta("m");
    meta.addField("e", FieldType::Enum, false, onOff());
    meta.addField("n", FieldType::UInt8, false);
    // This field keeps its value in the Meta itself, so a data map that names it is refused.
    meta.addMetaField("held", FieldType::UInt8, FieldValue(uint8_t{1}), false);
    struct Row {
        const char* key;
        FieldValue value;
        std::string lines;
    };
    // Types must match exactly: an int8 holding 1 is refused for a UInt8 field although the number
    // would fit, and so is a one-element list for a field that is not repeated. An unknown enum
    // name first prints the allowed names, then the general failure line for the field.
    const Row rows[] = {
        {"zz", FieldValue(uint8_t{1}), "Wrong field name: zz\n"},
        {"held", FieldValue(uint8_t{1}), "The field has a meta flag, it is not transmitted in the data\n"},
        {"n", FieldValue(int8_t{1}), "Failed to serialize field (n)\n"},
        {"n", listOf<uint8_t>({1}), "Failed to serialize field (n)\n"},
        {"e", textOf("dim"), "Invalid ENUM value dim \nEnum on\nEnum off\nFailed to serialize field (e)\n"},
    };
    for (const Row& row : rows) {
        DataMap values;
        values.insert_or_assign(row.key, row.value);
        // A size of 0 is how the writer reports refusal. The check runs inside the capture so that
        // the printed lines can be compared afterwards.
        std::string lines = capturePqpr([&] { EXPECT_EQ(Serializer::serialize(meta, values).size, 0u) << row.key; });
        EXPECT_EQ(lines, row.lines) << row.key;
    }
}

TEST(PexilaneSerializer, EmptyPacketsAndNestedEmptyMaps) {
    Meta meta("empty");
    // Writing a map without entries succeeds and gives just the header with body length 0; reading
    // it back yields an empty map and a message.
    const ByteArray packet = Serializer::serialize(meta, DataMap{});
    EXPECT_EQ(bytesOf(packet), (std::vector<uint8_t>{0x0A, 0x00, 0x00}));
    std::string lines = capturePqpr([&] { EXPECT_TRUE(Serializer::deserialize(meta, packet).empty()); });
    EXPECT_EQ(lines, "deserialize: No data available (empty)\n");

    auto nested = std::make_shared<Meta>("inner");
    nested->addField("v", FieldType::UInt8, false);
    Meta outer("outer");
    outer.addField("map", FieldType::DataMap, false, {}, nested);
    DataMap values;
    values.insert_or_assign("map", FieldValue(std::make_shared<DataMap>()));
    const ByteArray withEmpty = Serializer::serialize(outer, values);
    // The outer length 5 counts the id 0x00, the nested length 0x03 and the nested packet's three
    // header bytes.
    EXPECT_EQ(bytesOf(withEmpty), (std::vector<uint8_t>{0x0A, 0x00, 0x05, 0x00, 0x03, 0x0A, 0x00, 0x00}));
    DataMap read;
    // The writer accepts a nested empty map, but decode returns false on reading it. Its bool
    // tells failure from an empty result, which the returned map alone cannot do.
    capturePqpr([&] { EXPECT_FALSE(Serializer::decode(outer, withEmpty.data, withEmpty.size, 0, std::nullopt, read)); });
}

TEST(PexilaneSerializer, ReaderEdgeCases) {
    Meta meta("m");
    meta.addField("s", FieldType::String, false);
    meta.addField("e", FieldType::Enum, false, onOff());
    meta.addField("l", FieldType::UInt32, true);

    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string lines;
        size_t entries;
    };
    // The wrapping length decodes to 2^64 - 3. Added to offset 12, where the body starts, it would
    // wrap to 9, which looks valid in a 13-byte packet. The huge list count is 2^32 - 1, and the
    // string length 0x7F claims 127 bytes where none remain. Repeated ids are both kept, so that
    // row expects two entries.
    const Row rows[] = {
        {"too small", {0x0A, 0x00}, "Buffer too small\n", 0},
        {"version", {0x0B, 0x00, 0x00}, "Unsupported version\n", 0},
        {"body past end", {0x0A, 0x00, 0x05, 0x00}, "Invalid data size\n", 0},
        // A 64-bit body length that would wrap an offset sum must still be refused.
        {"wrapping body length", {0x0A, 0x00, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00},
         "Invalid data size\n", 0},
        {"crc missing", {0x0A, 0x01, 0x00}, "Buffer too small for CRC16\n", 0},
        {"unknown id", {0x0A, 0x00, 0x02, 0x07, 0x00}, "Wrong field ID: 7\n", 0},
        {"nul in string", {0x0A, 0x00, 0x05, 0x00, 0x03, 'a', 0x00, 'b'}, "", 1},
        {"string past end", {0x0A, 0x00, 0x02, 0x00, 0x7F}, "Failed to deserialize field (s)\n", 0},
        {"huge string length",
         {0x0A, 0x00, 0x0C, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 'a', 'b'},
         "Failed to deserialize field (s)\n", 0},
        {"unlisted enum code", {0x0A, 0x00, 0x02, 0x01, 0x05},
         "Invalid ENUM value for field\nFailed to deserialize field (e)\n", 0},
        // A count no remaining bytes could hold is refused before anything is allocated.
        {"huge list count", {0x0A, 0x00, 0x06, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, "Failed to deserialize field (l)\n", 0},
        {"duplicate ids", {0x0A, 0x00, 0x04, 0x01, 0x01, 0x01, 0x00}, "", 2},
    };
    for (const Row& row : rows) {
        const ByteArray packet = arrayOf(row.bytes);
        DataMap read;
        std::string lines = capturePqpr([&] { read = Serializer::deserialize(meta, packet); });
        EXPECT_EQ(lines, row.lines) << row.name;
        EXPECT_EQ(read.size(), row.entries) << row.name;
    }
    const ByteArray withNul = arrayOf({0x0A, 0x00, 0x05, 0x00, 0x03, 'a', 0x00, 'b'});
    const DataMap read = Serializer::deserialize(meta, withNul);
    // The comparison stops at the first NUL, so this shows what a reader of the raw text sees:
    // only "a" of the three bytes sent.
    EXPECT_STREQ((*read.find("s")->value.get<std::shared_ptr<SafeString>>())->raw(), "a");
}

TEST(PexilaneSerializer, ScanningHelpers) {
    // 0xFFFFFFFF means that no id could be read; a lone first byte gives it too, because the id is
    // a varint that starts at the second byte. In the 300 case, 0xAC gives 0x2C and 0x02 adds 2 <<
    // 7 = 256.
    EXPECT_EQ(Serializer::getMetaIdFromPacket(ByteArray{}), 0xFFFFFFFFu);
    EXPECT_EQ(Serializer::getMetaIdFromPacket(arrayOf({0x05})), 0xFFFFFFFFu);
    EXPECT_EQ(Serializer::getMetaIdFromPacket(arrayOf({0x05, 0xAC, 0x02})), 300u);
    // At offset 0 a varint 1 claims 1 + 1 + 2 = 4 bytes and 5 remain.
    EXPECT_EQ(bytesOf(Serializer::getPacket(arrayOf({0x01, 0xAA, 0xBB, 0xCC, 0xDD}), 0)),
              (std::vector<uint8_t>{0x01, 0xAA, 0xBB, 0xCC}));
    // 0x7F claims 127 + 1 + 2 = 130 bytes but only two exist, so the result is empty, not a
    // shortened packet.
    EXPECT_EQ(Serializer::getPacket(arrayOf({0x7F, 0x00}), 0).size, 0u);
}
