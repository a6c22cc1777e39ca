// Field types, field values, data maps, the byte buffer and the container of the block library.
#include <gtest/gtest.h>

#include <stdexcept>

#include "lib/Pexilane/core/ByteBuffer.h"
#include "lib/Pexilane/core/DataMap.h"
#include "lib/Pexilane/core/FieldType.h"
#include "lib/Pexilane/core/FieldValue.h"
#include "lib/Pexilane/utils/Crc32.h"

using namespace Pexilane;

// These tests pin down the value layer of the library from the bottom up: type names and sizes,
// the kind number a FieldValue reports, checksums, the ordered DataMap, the byte buffer and the
// container. A kind from 0 to 12 is a single value and from 13 to 25 a list, so the field type is
// the kind modulo 13. Checksums are compared with CRC32 runs over hand-written bytes, which fixes
// the byte order and the treatment of empty and null values. The tests share no state.
TEST(PexilaneFieldType, NamesAndSizes) {
    EXPECT_STREQ(getNameFiledType(FieldType::Int8), "int8");
    EXPECT_STREQ(getNameFiledType(FieldType::DataMap), "data_map");
    EXPECT_STREQ(getNameFiledType(static_cast<FieldType>(13)), "unknown");
    EXPECT_EQ(getFieldSize(FieldType::UInt64), 8u);
    EXPECT_EQ(getFieldSize(FieldType::Float), 4u);
    EXPECT_EQ(getFieldSize(FieldType::DataMap), 0u);
    EXPECT_EQ(getFieldSize(FieldType::String), 0u);
}

TEST(PexilaneFieldValue, KindsFollowTheHeldType) {
    struct Row {
        FieldValue value;
        unsigned kind;
    };
    const Row rows[] = {
        {FieldValue(), 0},
        {FieldValue(int16_t{1}), 1},
        {FieldValue(uint64_t{1}), 7},
        {FieldValue(1.5f), 8},
        {FieldValue(EnumType{3}), 10},
        {FieldValue(true), 11},
        {FieldValue(std::make_shared<DataMap>()), 12},
        {FieldValue(std::make_shared<tw::container<int8_t>>()), 13},
        {FieldValue(std::make_shared<tw::container<SafeString>>()), 22},
        {FieldValue(std::make_shared<tw::container<DataMap>>()), 25},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.value.kind(), row.kind);
        // A list kind is its element kind plus 13: the string list has kind 22, and 22 % 13 = 9 is
        // the kind of a single string.
        EXPECT_EQ(static_cast<unsigned>(getFieldType(row.value)), row.kind % 13);
    }
    FieldValue text;
    text = SafeString("abc");
    EXPECT_EQ(text.kind(), 9u);
    // A value that holds nothing has no kind to map, so both the type lookup and the checksum
    // throw instead of returning a default.
    EXPECT_THROW(getFieldType(FieldValue::valueless()), std::logic_error);
    EXPECT_THROW(FieldValue::valueless().crc(), std::logic_error);
}

TEST(PexilaneFieldValue, CopiesShareTheirLists) {
    auto list = std::make_shared<tw::container<int32_t>>(2);
    FieldValue a(list);
    // The copy duplicates the shared pointer, not the elements, so a write through b shows up in
    // a.
    FieldValue b = a;
    (*b.get<SharedList<int32_t>>())->data[1] = 42;
    EXPECT_EQ((*a.get<SharedList<int32_t>>())->data[1], 42);
}

TEST(PexilaneFieldValue, Checksums) {
    const uint8_t minusOne = 0xFF;
    // Integers are hashed at their own width in little-endian order: -1 as the single byte FF, 300
    // (0x012C) as 2C 01.
    EXPECT_EQ(FieldValue(int8_t{-1}).crc(), CRC32::crc(&minusOne, 1));
    const uint8_t le300[] = {0x2C, 0x01};
    EXPECT_EQ(FieldValue(uint16_t{300}).crc(), CRC32::crc(le300, 2));
    // An empty list and an empty map yield the CRC start value, while a null list or string
    // pointer yields 0, so the two states stay distinguishable.
    EXPECT_EQ(FieldValue(std::make_shared<tw::container<int16_t>>()).crc(), 0xFFFFFFFFu);
    EXPECT_EQ(FieldValue(SharedList<int16_t>()).crc(), 0u);
    EXPECT_EQ(FieldValue(std::shared_ptr<SafeString>()).crc(), 0u);
    EXPECT_EQ(DataMap().crc(), 0xFFFFFFFFu);

    auto texts = std::make_shared<tw::container<SafeString>>(2);
    texts->data[0] = "ab";
    texts->data[1] = "c";
    // Strings in a list run into one checksum without separators or terminators, so "ab", "c"
    // hashes like "abc".
    EXPECT_EQ(FieldValue(texts).crc(), CRC32::crc(reinterpret_cast<const uint8_t*>("abc"), 3));

    DataMap map{{SafeString("k"), FieldValue(uint8_t{1})}};
    const uint32_t valueCrc = FieldValue(uint8_t{1}).crc();
    uint32_t expected = CRC32::crc(reinterpret_cast<const uint8_t*>("k"), 1);
    // A map hashes the key bytes and then the four bytes of the value's own checksum, not the
    // value's bytes.
    expected = CRC32::crc(expected, reinterpret_cast<const uint8_t*>(&valueCrc), 4);
    EXPECT_EQ(map.crc(), expected);
}

TEST(PexilaneDataMap, OrderAndDuplicateKeys) {
    DataMap map;
    EXPECT_TRUE(map.insert_or_assign("a", FieldValue(uint8_t{1})));
    EXPECT_TRUE(map.insert_or_assign("b", FieldValue(uint8_t{2})));
    // insert_or_assign overwrites the first entry of that key in place, whereas emplace appends
    // even when the key exists. That leaves a=3, b=2, b=4 in this order, and lookups return the
    // earlier b.
    EXPECT_TRUE(map.insert_or_assign("a", FieldValue(uint8_t{3})));
    EXPECT_TRUE(map.emplace("b", FieldValue(uint8_t{4})));
    ASSERT_EQ(map.size(), 3u);
    std::string order;
    for (const auto& entry : map) {
        order += entry.key.raw();
        order += std::to_string(*entry.value.get<uint8_t>());
    }
    EXPECT_EQ(order, "a3b2b4");
    EXPECT_EQ(*map["b"]->get<uint8_t>(), 2);
    // Erasing takes out one entry per call, the first match, which uncovers the later b with value
    // 4.
    map.erase("b");
    EXPECT_EQ(*map["b"]->get<uint8_t>(), 4);
    EXPECT_EQ(map["missing"], nullptr);
    EXPECT_EQ(map.find(nullptr), nullptr);
    map.clear();
    EXPECT_TRUE(map.empty());
}

TEST(PexilaneByteBuffer, AppendAndExtractBounds) {
    ByteArray buffer;
    EXPECT_TRUE(appendToBuffer(buffer, nullptr, 0));
    EXPECT_FALSE(appendToBuffer(buffer, nullptr, 3));
    EXPECT_EQ(buffer.size, 0u);
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_TRUE(appendToBuffer(buffer, bytes, 3));
    EXPECT_EQ(buffer.capacity, 3u);

    uint8_t out[4];
    size_t position = 1;
    // Three bytes from position 1 would end at 4, past the size of 3. A refused read must leave
    // the position where it was, so the caller can still use it.
    EXPECT_FALSE(extractFromBuffer(buffer, position, out, 3));
    EXPECT_EQ(position, 1u);
    EXPECT_TRUE(extractFromBuffer(buffer, position, out, 2));
    EXPECT_EQ(position, 3u);
    // A length near the top of size_t must not wrap past the check.
    position = 1;
    // 1 + SIZE_MAX is 0 in size_t, so a check written as position + length <= size would pass
    // here.
    EXPECT_FALSE(extractFromBuffer(buffer, position, out, SIZE_MAX));
    EXPECT_EQ(position, 1u);
}

TEST(PexilaneContainer, ResizeKeepsOrReservesAsAsked) {
    tw::container<uint8_t> bytes;
    // With true, the call reserves room for 8 and leaves the size at 0; without it, the size
    // changes and the larger capacity is kept. Resizing to 0 gives the storage up.
    bytes.resize(8, true);
    EXPECT_EQ(bytes.capacity, 8u);
    EXPECT_EQ(bytes.size, 0u);
    bytes.resize(4);
    EXPECT_EQ(bytes.size, 4u);
    EXPECT_EQ(bytes.capacity, 8u);
    bytes.resize(0);
    EXPECT_EQ(bytes.data, nullptr);

    tw::container<SafeString> texts(1);
    texts.data[0] = "kept";
    texts.resize(3);
    EXPECT_STREQ(texts.data[0].raw(), "kept");
    EXPECT_TRUE(texts.data[2].isEmpty());
}
