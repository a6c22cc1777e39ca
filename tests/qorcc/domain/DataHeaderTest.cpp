// The artifact header's byte layout: every field at its offset, integers little-endian.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "qorcc/domain/DataHeader.h"

namespace {

using qorcc::domain::DataHeader;

// Serialises one header with recognisable values and one default header, then reads the bytes back
// by absolute offset. Each byte array counts up from its own base, so a field that moves or
// overlaps another shows a byte from the wrong run. Text and integer fields are checked at their
// edges, and the tail must stay zero.
TEST(DataHeader, FieldsLandAtTheirOffsets) {
    DataHeader header;
    std::iota(header.scriptUuid.begin(), header.scriptUuid.end(), 0x10);
    std::iota(header.sha256.begin(), header.sha256.end(), 0x40);
    std::iota(header.configUuid.begin(), header.configUuid.end(), 0x80);
    std::iota(header.descUuid.begin(), header.descUuid.end(), 0xA0);
    header.name[0] = 'N';
    // The name starts at offset 80, so index 126 lands at 206 and byte 207 stays zero behind it;
    // likewise version index 10 lands at 208 + 10 = 218.
    header.name[126] = 'n';
    header.version[0] = 'V';
    header.version[10] = 'v';
    header.payloadSize = 1000;
    header.crc32 = 0xCADBBE3D;
    header.descriptorSize = 200;

    const auto bytes = header.serialize();
    ASSERT_EQ(bytes.size(), 256u);
    const auto u32 = [&](std::size_t at) {
        // The top byte is widened first because a plain byte promotes to int, where 0xCA shifted
        // by 24 would reach the sign bit.
        return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (std::uint32_t{bytes[at + 3]} << 24);
    };
    EXPECT_EQ(bytes[0], 0x10);
    EXPECT_EQ(bytes[15], 0x1F);
    EXPECT_EQ(bytes[16], 0x40);
    EXPECT_EQ(bytes[47], 0x5F);
    EXPECT_EQ(bytes[48], 0x80);
    EXPECT_EQ(bytes[64], 0xA0);
    EXPECT_EQ(bytes[79], 0xAF);
    EXPECT_EQ(bytes[80], 'N');
    EXPECT_EQ(bytes[206], 'n');
    EXPECT_EQ(bytes[207], 0);
    EXPECT_EQ(bytes[208], 'V');
    EXPECT_EQ(bytes[218], 'v');
    EXPECT_EQ(bytes[219], 0);
    // 1000 is 0x3E8, stored as E8 03 00 00.
    EXPECT_EQ(u32(220), 1000u);
    EXPECT_EQ(bytes[220], 0xE8);  // low byte first
    EXPECT_EQ(u32(224), 0xCADBBE3Du);
    EXPECT_EQ(u32(228), 200u);
    for (std::size_t at = 232; at < 256; ++at) EXPECT_EQ(bytes[at], 0) << at;
}

TEST(DataHeader, AnEmptyRecordIsAllZero) {
    const auto bytes = DataHeader().serialize();
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
