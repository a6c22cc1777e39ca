// Meta blocks: packing byte for byte, field rules, nesting, damaged blocks, copies and long metas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Pexilane/core/Meta.h"
#include "tests/pexilane/ByteArrays.h"
#include "tests/pexilane/PqprCapture.h"

using namespace Pexilane;

namespace {

// These tests fix the meta format and its rules by packing metas, altering bytes at known offsets
// and reading the result back. Meta::unpack returns null for a refused block, and the message
// printed through pqpr, caught by capturePqpr, shows which check stopped it. Because the messages
// are compared exactly, the order of the reader's checks is pinned as well. Later tests cover what
// copies share, and that lookup and hash stay right as fields are added and removed.
tw::LinkedList<EnumEntry> entries(std::initializer_list<std::pair<const char*, uint8_t>> list) {
    tw::LinkedList<EnumEntry> out;
    for (const auto& [name, code] : list) {
        out.push_back(EnumEntry{SafeString(name), code});
    }
    return out;
}

Meta workedExample() {
    Meta meta("abc");
    meta.addField("x", FieldType::Int8, false);
    return meta;
}

// A chain of `levels` metas, each holding the next one in a datamap field.
std::shared_ptr<Meta> nestedChain(int levels) {
    // Built from the inside out: the leaf comes first and each round wraps what exists so far.
    // Four levels make five metas, and the outermost one is returned.
    auto inner = std::make_shared<Meta>("leaf");
    inner->addField("v", FieldType::UInt8, false);
    for (int i = 0; i < levels; ++i) {
        auto outer = std::make_shared<Meta>(("level" + std::to_string(i)).c_str());
        outer->addField("child", FieldType::DataMap, false, {}, inner);
        inner = outer;
    }
    return inner;
}

} // namespace

TEST(PexilaneMeta, WorkedExamplePacksByteExact) {
    const Meta meta = workedExample();
    EXPECT_EQ(meta.hash(), 0x8E1EFDF4u);
    // Bytes 0 to 3 are the magic, 4 the version (10), 5 the flags, 6 and 7 the body size (27 - 17
    // = 10), 8 to 11 the hash in little-endian order, 12 the field count and 16 the name length.
    // After "abc" comes the field record: a four-byte name length, "x", the type and the flags.
    const std::vector<uint8_t> expected = {0x4D, 0x48, 0x43, 0x53, 0x0A, 0x00, 0x0A, 0x00, 0xF4, 0xFD, 0x1E, 0x8E, 0x01, 0x00,
                                           0x00, 0x00, 0x03, 0x61, 0x62, 0x63, 0x01, 0x00, 0x00, 0x00, 0x78, 0x00, 0x00};
    EXPECT_EQ(bytesOf(meta.pack()), expected);

    std::vector<uint8_t> withCrc = expected;
    // The hash covers the flags, so setting the CRC flag changes its four bytes as well. The
    // CRC-16 0x08A4 follows the body with its low byte first, and the size in bytes 6 and 7 does
    // not count it.
    withCrc[5] = 0x01;
    withCrc[8] = 0x91;
    withCrc[9] = 0x9A;
    withCrc[10] = 0xA2;
    withCrc[11] = 0x36;
    withCrc.push_back(0xA4);
    withCrc.push_back(0x08);
    uint16_t crc = 0;
    EXPECT_EQ(bytesOf(meta.packWithCrc(&crc)), withCrc);
    EXPECT_EQ(crc, 0x08A4);
    EXPECT_EQ(meta.flags(), 0);  // packWithCrc leaves the meta itself alone

    for (const auto& block : {expected, withCrc}) {
        auto read = Meta::unpack(arrayOf(block));
        ASSERT_NE(read, nullptr);
        EXPECT_STREQ(read->name().raw(), "abc");
        ASSERT_NE(read->field("x"), nullptr);
        EXPECT_EQ(read->field("x")->type, FieldType::Int8);
        // The reported size includes the trailer: 27 bytes without it and 29 with it. Code that
        // looks for a packet behind the meta depends on this.
        EXPECT_EQ(Meta::getPacketMetaSize(block.data(), block.size()), block.size());
    }
}

TEST(PexilaneMeta, EmptyMetaIsAHeaderOnly) {
    const Meta meta;
    EXPECT_EQ(meta.pack().size, 17u);
    const ByteArray flagged = meta.packWithCrc();
    ASSERT_EQ(flagged.size, 19u);
    EXPECT_EQ(flagged.data[5], 0x01);
    Meta copy;
    // setFlags recomputes the hash, unlike setFlag, so this copy supplies the hash that the
    // flagged block must carry.
    copy.setFlags(META_FLAG_CRC);
    // The top byte is widened to uint32_t before the shift, because an int shifted by 24 could
    // reach the sign bit.
    EXPECT_EQ(flagged.data[8] | (flagged.data[9] << 8) | (flagged.data[10] << 16) | (uint32_t{flagged.data[11]} << 24),
              copy.hash());
}

TEST(PexilaneMeta, SetFlagLeavesHashStale) {
    Meta meta = workedExample();
    // The flag changes but the hash keeps its old value, so after setFlag the two no longer belong
    // together.
    meta.setFlag(META_FLAG_CRC, true);
    EXPECT_TRUE(meta.flag(META_FLAG_CRC));
    EXPECT_EQ(meta.hash(), 0x8E1EFDF4u);
}

TEST(PexilaneMeta, AddFieldRules) {
    Meta meta("m");
    std::string lines = capturePqpr([&] {
        // A DataMap field needs a nested meta and an enum field needs entries; without them the
        // field is refused and the reason printed.
        EXPECT_FALSE(meta.addField("map", FieldType::DataMap, false));
        EXPECT_FALSE(meta.addField("e", FieldType::Enum, false));
    });
    EXPECT_EQ(lines, "Meta field must have a meta\nENUM field must have a mapping of possible values.\n");

    EXPECT_TRUE(meta.addField("e", FieldType::Enum, false, entries({{"on", 1}})));
    const uint32_t before = meta.hash();
    // Adding an existing enum field merges its entries by name. "on" is already known, so the call
    // succeeds without changing the hash, even with another code; "off" is new, so it is added and
    // the hash changes. Two entries remain.
    EXPECT_TRUE(meta.addField("e", FieldType::Enum, false, entries({{"on", 7}})));
    EXPECT_EQ(meta.hash(), before);
    EXPECT_TRUE(meta.addField("e", FieldType::Enum, false, entries({{"off", 0}})));
    EXPECT_NE(meta.hash(), before);
    EXPECT_EQ(meta.field("e")->entries.size(), 2u);
    lines = capturePqpr([&] { EXPECT_FALSE(meta.addField("e", FieldType::Int8, false)); });
    EXPECT_EQ(lines, "Field already exists with different type\n");

    EXPECT_TRUE(meta.addField("n", FieldType::UInt16, true));
    // Ids follow the order in which fields were first added. The repeated calls for "e" used none
    // up, so "n" gets 1.
    EXPECT_EQ(meta.field("e")->id, 0);
    EXPECT_EQ(meta.field("n")->id, 1);
    std::pair<FieldType, bool> typeOf;
    ASSERT_TRUE(meta.getFieldType("n", typeOf));
    EXPECT_EQ(typeOf.first, FieldType::UInt16);
    // The second half of the pair tells whether the field is a list, as passed to addField.
    EXPECT_TRUE(typeOf.second);
    EXPECT_FALSE(meta.getFieldType("zz", typeOf));
}

TEST(PexilaneMeta, MetaValuesRoundTrip) {
    Meta meta("cfg");
    SafeString uuid("0123abcd-ef01-2345-6789-abcdef012345");
    FieldValue uuidValue;
    uuidValue = std::move(uuid);
    EXPECT_TRUE(meta.addMetaField("__uuid", FieldType::String, uuidValue, false));
    EXPECT_TRUE(meta.addMetaField("__instance", FieldType::UInt16, FieldValue(uint16_t{300}), false));
    EXPECT_TRUE(meta.addField("speed", FieldType::Int32, false));

    // packWithCrc sets the flag in the block it writes, so the hash read back differs from that of
    // the original. A copy with the same flags gives the value to expect.
    Meta flagged = meta;
    flagged.setFlags(META_FLAG_CRC);
    for (const ByteArray& block : {meta.pack(), meta.packWithCrc()}) {
        auto read = Meta::unpack(block);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->hash(), read->flag(META_FLAG_CRC) ? flagged.hash() : meta.hash());
        FieldValue value;
        ASSERT_TRUE(read->getMetaValue("__instance", value));
        EXPECT_EQ(*value.get<uint16_t>(), 300);
        ASSERT_TRUE(read->getMetaValue("__uuid", value));
        EXPECT_STREQ((*value.get<std::shared_ptr<SafeString>>())->raw(), "0123abcd-ef01-2345-6789-abcdef012345");
        // "speed" is declared without a value in the meta, so there is nothing to return, although
        // the field exists.
        EXPECT_FALSE(read->getMetaValue("speed", value));
    }
}

TEST(PexilaneMeta, NestingLimit) {
    // Four metas below the outermost are still packed and read back. With a fifth, pack prints a
    // message and returns an empty array, so callers have to check the size.
    const auto fourBelow = nestedChain(4);
    const ByteArray packed = fourBelow->pack();
    ASSERT_GT(packed.size, 0u);
    auto read = Meta::unpack(packed);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->hash(), fourBelow->hash());

    const auto fiveBelow = nestedChain(5);
    std::string lines = capturePqpr([&] { EXPECT_EQ(fiveBelow->pack().size, 0u); });
    EXPECT_EQ(lines, "Recursion limit reached\n");
}

TEST(PexilaneMeta, ReaderRefusesDamagedBlocks) {
    const std::vector<uint8_t> good = bytesOf(workedExample().pack());
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string lines;
    };
    std::vector<Row> rows;
    // One byte short of the 17-byte header.
    rows.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 16), "Buffer too small for meta header\n"});
    // The header declares 10 bytes of body but 9 are present.
    rows.push_back({"cut body", std::vector<uint8_t>(good.begin(), good.end() - 1), "Invalid meta size\n"});
    auto badMagic = good;
    badMagic[0] = 'X';
    rows.push_back({"magic", badMagic, "Invalid magic number in meta header\n"});
    auto badVersion = good;
    badVersion[4] = 11;
    rows.push_back({"version", badVersion, "Unsupported meta version\n"});
    auto manyFields = good;
    // 101 fields are refused by the count check. The changed byte would also upset later checks,
    // so the expected line shows that the count is tested before any field is read.
    manyFields[12] = 101;
    rows.push_back({"field count", manyFields, "Wrong fields count 101\n"});
    auto badHash = good;
    // Flips one bit of the stored hash and leaves the content intact, so the recomputed hash no
    // longer matches.
    badHash[8] ^= 1;
    rows.push_back({"hash", badHash, "CRC mismatch\n"});
    auto longName = good;
    longName[16] = 255;
    rows.push_back({"name length", longName, "Name is very long 255\n"});
    // Flagged for a CRC-16 whose bytes are missing: must fail without reading past the end.
    auto noCrc = good;
    // Setting the flag makes the stored hash wrong too, yet the missing trailer is what gets
    // reported: the CRC-16 is dealt with before the hash.
    noCrc[5] = 1;
    rows.push_back({"missing crc", noCrc, "Meta CRC16 missing\n"});
    auto crcBroken = bytesOf(workedExample().packWithCrc());
    crcBroken.back() ^= 0xFF;
    rows.push_back({"crc", crcBroken, "CRC16 mismatch\n"});

    for (const Row& row : rows) {
        const ByteArray block = arrayOf(row.bytes);
        std::string lines = capturePqpr([&] { EXPECT_EQ(Meta::unpack(block), nullptr) << row.name; });
        EXPECT_EQ(lines, row.lines) << row.name;
    }
}

TEST(PexilaneMeta, WriterDoesNotEnforceReaderLimits) {
    const std::string longName(300, 'n');
    Meta meta(longName.c_str());
    const ByteArray block = meta.pack();
    // The writer cuts the 300-character name to 254 and still produces a block, of 17 + 254 = 271
    // bytes. The hash it stored does not match the one computed from the shortened name, so the
    // reader refuses the block.
    ASSERT_EQ(block.size, 17u + 254u);
    EXPECT_EQ(block.data[16], 254);
    std::string lines = capturePqpr([&] { EXPECT_EQ(Meta::unpack(block), nullptr); });
    EXPECT_EQ(lines, "CRC mismatch\n");
}

TEST(PexilaneMeta, HugeEnumCountIsRefusedWithoutReading) {
    Meta meta("m");
    meta.addField("e", FieldType::Enum, false, entries({{"on", 1}}));
    std::vector<uint8_t> block = bytesOf(meta.pack());
    // The entry count follows name length, name, type and flags of the field record.
    const size_t countAt = 17 + 1 + 4 + 1 + 2;
    block[countAt] = 0xFF;
    block[countAt + 1] = 0xFF;
    block[countAt + 2] = 0xFF;
    block[countAt + 3] = 0xFF;
    EXPECT_EQ(Meta::unpack(arrayOf(block)), nullptr);
}

TEST(PexilaneMeta, CopySharesNestedMetaAndValues) {
    Meta meta("m");
    auto nested = std::make_shared<Meta>("inner");
    nested->addField("v", FieldType::UInt8, false);
    meta.addField("child", FieldType::DataMap, false, {}, nested);
    meta.addMetaField("k", FieldType::UInt8, FieldValue(uint8_t{5}), false);
    const Meta copy = meta;
    EXPECT_EQ(copy.hash(), meta.hash());
    // The copy points to the same nested meta, so a change made to that meta through one of them
    // is visible in the other. The field records are separate, and deleting one from the original
    // leaves the copy's in place.
    EXPECT_EQ(copy.field("child")->meta, nested);
    EXPECT_EQ(copy.field("k")->value, meta.field("k")->value);
    EXPECT_NE(copy.field("k"), meta.field("k"));
    EXPECT_TRUE(meta.deleteField("k"));
    EXPECT_EQ(meta.field("k"), nullptr);
    EXPECT_NE(copy.field("k"), nullptr);
}

// Long metas find fields through an index; it must follow additions, removals and copies, and
// the hash (computed when it is read) must be the one each change would have computed at once.
TEST(PexilaneMeta, LongMetasFindFieldsAndHashAsShortOnes) {
    auto build = [](int count) {
        Meta meta("long");
        for (int i = 0; i < count; ++i) {
            meta.addField(("f" + std::to_string(i)).c_str(), FieldType::UInt16, i % 2 == 0);
        }
        return meta;
    };
    Meta meta = build(40);
    // A const reference to the same object, not a copy, so the lookups below see each addition and
    // removal made through meta.
    const Meta& view = meta;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "f" + std::to_string(i);
        ASSERT_NE(view.field(name.c_str()), nullptr) << name;
        EXPECT_EQ(view.field(name.c_str())->id, i);
    }
    EXPECT_EQ(view.field("f40"), nullptr);
    EXPECT_EQ(view.field(nullptr), nullptr);

    EXPECT_TRUE(meta.addField("late", FieldType::Bool, false));
    ASSERT_NE(view.field("late"), nullptr);
    EXPECT_TRUE(meta.addField("late", FieldType::Bool, false));   // the same field again adds nothing
    const std::string refusal = capturePqpr([&] {
        EXPECT_FALSE(meta.addField("late", FieldType::Int8, false));  // nor may its type change
    });
    EXPECT_EQ(refusal, "Field already exists with different type\n");
    EXPECT_EQ(meta.fields().size(), 41u);
    // f7 lies in the middle, so the fields behind it move up. An index that was not adjusted would
    // miss f8 or return a neighbour.
    EXPECT_TRUE(meta.deleteField("f7"));
    EXPECT_EQ(view.field("f7"), nullptr);
    ASSERT_NE(view.field("f8"), nullptr);

    const Meta copy(meta);
    ASSERT_NE(copy.field("f8"), nullptr);
    EXPECT_NE(copy.field("f8"), view.field("f8"));   // the copy's own field, not the original's

    // A meta read back from its bytes hashes its fields once; the hash must match the one the
    // writer computed field by field.
    const ByteArray packed = meta.pack();
    const auto reread = Meta::unpack(packed);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->hash(), meta.hash());
    EXPECT_EQ(build(40).hash(), build(40).hash());
    EXPECT_NE(build(40).hash(), build(41).hash());

    // setFlag does not recompute, even when a change before it had not been hashed yet.
    Meta flagged("long");
    flagged.addField("a", FieldType::Int8, false);
    // The hash is read from a temporary copy on purpose. Calling hash() on flagged itself would
    // compute it there first, and the test would no longer cover a change that is still unhashed
    // when setFlag runs.
    const uint32_t before = Meta(flagged).hash();
    flagged.setFlag(META_FLAG_CRC, true);
    EXPECT_EQ(flagged.hash(), before);
}
