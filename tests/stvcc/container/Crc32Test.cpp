// Tests of CRC-32: published check values, empty input, and the raw register continued across pieces.
#include "stvcc/container/Crc32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::uint8_t* bytesOf(const std::string& text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

std::uint32_t crcOf(const std::string& text, std::uint32_t polynomial = stvcc::CRC32_POLYNOMIAL) {
    return crc32(bytesOf(text), static_cast<std::int32_t>(text.size()), polynomial);
}

TEST(Crc32, PublishedCheckValues) {
    struct Row {
        const char* name;
        std::string input;
        std::uint32_t polynomial;
        std::uint32_t expected;
    };
    const Row rows[] = {
        {"standard check input", "123456789", stvcc::CRC32_POLYNOMIAL, 0xCBF43926u},
        {"single byte", "a", stvcc::CRC32_POLYNOMIAL, 0xE8B7BE43u},
        {"pangram", "The quick brown fox jumps over the lazy dog", stvcc::CRC32_POLYNOMIAL, 0x414FA339u},
        // The polynomial really is a parameter: the Castagnoli check value.
        {"other polynomial", "123456789", 0x82F63B78u, 0xE3069283u},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(crcOf(row.input, row.polynomial), row.expected) << row.name;
    }
}

TEST(Crc32, EmptyOrNonPositiveLengthIsZero) {
    const std::string data = "123456789";
    EXPECT_EQ(crc32(bytesOf(data), 0, stvcc::CRC32_POLYNOMIAL), 0u);
    EXPECT_EQ(crc32(bytesOf(data), -5, stvcc::CRC32_POLYNOMIAL), 0u);
    EXPECT_EQ(crc32(nullptr, 9, stvcc::CRC32_POLYNOMIAL), 0u);
}

TEST(Crc32, RawRegisterIsTheInverseAndContinuesAcrossPieces) {
    const std::string data = "123456789";
    // What the server trailer stores: the register without the final inversion.
    EXPECT_EQ(stvcc::crc32Advance(0xFFFFFFFFu, bytesOf(data), data.size(), stvcc::CRC32_POLYNOMIAL), 0x340BC6D9u);

    std::uint32_t reg = 0xFFFFFFFFu;
    reg = stvcc::crc32Advance(reg, bytesOf(data), 4, stvcc::CRC32_POLYNOMIAL);
    reg = stvcc::crc32Advance(reg, bytesOf(data) + 4, 5, stvcc::CRC32_POLYNOMIAL);
    EXPECT_EQ(~reg, 0xCBF43926u);
}

}  // namespace
