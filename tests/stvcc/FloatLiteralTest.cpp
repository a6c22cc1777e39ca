// Tests of float literals: formatting table, what parsing accepts, and round trips over bit patterns.
#include "stvcc/FloatLiteral.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace stvcc {
namespace {

// Checks formatFloatLiteral and parseFloatLiteral with a table for each, then formats values and
// parses the text back. Parsed values are compared by their bits, because == takes -0.0 and 0.0 as
// equal and would miss a lost sign. A value with no literal formats as an empty string, and
// refused text parses to no value.
std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float fromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(FormatFloatLiteral, Table) {
    struct Case {
        float value;
        const char* text;
    };
    // Whole numbers must gain ".0" unless they have an exponent: 1234567 stays in plain digits,
    // while 1e6 becomes "1e+06".
    const Case cases[] = {
        {1.0f, "1.0"},       {100.0f, "100.0"},         {0.1f, "0.1"},
        {0.3f, "0.3"},       {2.5f, "2.5"},             {3.14159265358979f, "3.1415927"},
        {123456.7f, "123456.7"}, {16777216.0f, "16777216.0"}, {1234567.0f, "1234567.0"},
        {1e6f, "1e+06"},     {1e-7f, "1e-07"},          {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {-0.0f, "-0.0"},     {0.0f, "0.0"},             {-2.5f, "-2.5"},
        {std::numeric_limits<float>::denorm_min(), "1.4013e-45"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatFloatLiteral(c.value), c.text) << c.text;
    }
    EXPECT_EQ(formatFloatLiteral(std::numeric_limits<float>::infinity()), "");
    EXPECT_EQ(formatFloatLiteral(-std::numeric_limits<float>::infinity()), "");
    EXPECT_EQ(formatFloatLiteral(std::numeric_limits<float>::quiet_NaN()), "");
}

TEST(ParseFloatLiteral, AcceptsCompleteFiniteNumbersOnly) {
    struct Case {
        const char* text;
        std::optional<float> expected;
    };
    // Too small and too large differ: "1e-50" is accepted and rounds to 0, but "1e39" lies above
    // the largest float, about 3.4e38, and is refused.
    const Case cases[] = {
        {"1.5", 1.5f}, {"-0", -0.0f}, {"1e-50", 0.0f}, {"0x1p3", 8.0f}, {"1e5", 1e5f}, {"-.5", -0.5f}, {"+2.", 2.0f},
        {"", std::nullopt}, {" 1", std::nullopt}, {"\t1", std::nullopt}, {"1 ", std::nullopt}, {"1.5f", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt}, {"infinity", std::nullopt}, {"1e39", std::nullopt},
        {"abc", std::nullopt}, {"-", std::nullopt}, {".", std::nullopt}, {"1,5", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<float> parsed = parseFloatLiteral(c.text);
        // Must be an ASSERT: if text that should be refused were parsed, going on would
        // dereference an empty expected value.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << "'" << c.text << "'";
        if (parsed) {
            EXPECT_EQ(bitsOf(*parsed), bitsOf(*c.expected)) << c.text;
        }
    }
    // The explicit length 3 keeps the bytes after the NUL, where a parser stopping at it would
    // accept "1". The literal is in two parts because "\05" would be a single octal escape.
    EXPECT_FALSE(parseFloatLiteral(std::string("1\0" "5", 3)).has_value());
}

TEST(FloatLiteral, RoundTripsStridedBitPatterns) {
    // Every 65537th pattern walks all exponents and many mantissas; the full sweep is a benchmark.
    for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 65537) {
        // The counter has 64 bits because a 32-bit one would wrap and never end the loop. The step
        // is 0x10001, so both 16-bit halves hold the same number, and the last of the 65536
        // patterns is exactly 0xFFFFFFFF.
        float value = fromBits(static_cast<std::uint32_t>(bits));
        std::string text = formatFloatLiteral(value);
        if (!std::isfinite(value)) {
            EXPECT_EQ(text, "");
            continue;
        }
        // A point or an exponent marks the text as a float; bare digits would read as an integer.
        ASSERT_NE(text.find_first_of(".eE"), std::string::npos) << text;
        std::optional<float> back = parseFloatLiteral(text);
        ASSERT_TRUE(back.has_value()) << text;
        ASSERT_EQ(bitsOf(*back), static_cast<std::uint32_t>(bits)) << text;
    }
}

}  // namespace
}  // namespace stvcc
