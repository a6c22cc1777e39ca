// Tests of cell encoding: each type little-endian, whole-text integer reading, float keys, quoted values.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "stvcc/cfg/CfgValueText.h"
#include "stvcc/linear/CellEncoding.h"

namespace {

using stvcc::adapters::Bytes;
using stvcc::adapters::encodeVariableValue;
using stvcc::adapters::floatKey;
using stvcc::adapters::parseIntString;

// These tests hand value text, as a program spells it, to the cell encoder and its helpers and
// compare the exact bytes, numbers, keys or error texts that come back. An int cell is strict and
// takes text that fits 32 bits, while a float cell turns unreadable or overflowing text into
// zeros. A string cell is converted to one byte per character, ended with a zero and filled to a
// multiple of four bytes. The last test holds two readers of quoted text against one another. The
// tests share no state, so their order is free.
TEST(CellEncoding, EncodesEachTypeLittleEndian) {
    struct Case {
        std::string text;
        std::string type;
        Bytes expected;
    };
    // 305419896 is 0x12345678, so the low byte 0x78 comes first. Four characters in "abcd" leave
    // no room for the ending zero, so the cell grows to eight bytes, and an empty string still
    // takes four. Script text and text of an unknown type get neither an ending zero nor filling:
    // "q" stays one byte.
    const std::vector<Case> cases = {
        {"0", "int", {0, 0, 0, 0}},
        {"-2", "int", {0xFE, 0xFF, 0xFF, 0xFF}},
        {"305419896", "int", {0x78, 0x56, 0x34, 0x12}},
        {" +7", "int", {7, 0, 0, 0}},  // leading blanks and a sign read as the C library reads them
        {"-2147483648", "int", {0, 0, 0, 0x80}},
        {"1.5", "float", {0x00, 0x00, 0xC0, 0x3F}},
        {"abc", "float", {0, 0, 0, 0}},
        {"1e39", "float", {0, 0, 0, 0}},  // overflow to infinity reads as 0
        {"\xD0\x96", "string", {0xC6, 0, 0, 0}},
        {"", "string", {0, 0, 0, 0}},
        {"abcd", "string", {'a', 'b', 'c', 'd', 0, 0, 0, 0}},
        {"\xE2\x82\xAC\xE2\x98\x83", "string", {0x88, '?', 0, 0}},  // euro sign, then no mapping
        {"x=1;", "script", {'x', '=', '1', ';'}},
        {"q", "unknown", {'q'}},
    };
    for (const auto& c : cases) {
        auto encoded = encodeVariableValue(c.text, c.type);
        ASSERT_TRUE(encoded.isOk()) << c.type << " '" << c.text << "'";
        EXPECT_EQ(encoded.value(), c.expected) << c.type << " '" << c.text << "'";
    }
}

// 3000000000 exceeds the 32-bit maximum of 2147483647, and -2147483649 is one below the minimum.
// "0x10" is refused here although parseIntString reads it as 16, and "5 " is refused although a
// leading blank is accepted.
TEST(CellEncoding, RefusesIntegerTextThatDoesNotReadWhole) {
    // Writing the prefix, or 0, would put another value on the device than the program holds.
    for (const std::string text : {"12abc", "abc", "3000000000", "-2147483649", "", "5 ", "1.5", "+", "0x10"}) {
        EXPECT_FALSE(encodeVariableValue(text, "int").isOk()) << "'" << text << "'";
    }
}

TEST(CellEncoding, ParseIntStringReadsWholeText) {
    struct Case {
        std::string text;
        bool ok;
        std::int64_t value;
        std::string error;
    };
    // The result is 64 bits wide: 0x8000000000000000 is 2^63, one too many, and is refused instead
    // of wrapping to a negative number. Text with no digits where they are expected is "not a
    // number"; digits followed by something else are "Trailing characters", worded differently for
    // hex.
    const std::vector<Case> cases = {
        {"42", true, 42, ""},
        {"-7", true, -7, ""},
        {"0x10", true, 16, ""},
        {"0X1f", true, 31, ""},
        {"007", true, 7, ""},
        {"+5", true, 5, ""},
        {" 12", true, 12, ""},
        {"-9223372036854775808", true, INT64_MIN, ""},
        {"9223372036854775808", false, 0, "'9223372036854775808' is out of range"},
        {"0x8000000000000000", false, 0, "'0x8000000000000000' is out of range"},
        {"0x-5", false, 0, "'0x-5' is not a number"},
        {"0x1G", false, 0, "Trailing characters after hex number"},
        {"12 ", false, 0, "Trailing characters after number"},
        {"abc", false, 0, "'abc' is not a number"},
        {"0x", false, 0, "'0x' is not a number"},
        {"99999999999999999999", false, 0, "'99999999999999999999' is out of range"},
    };
    for (const auto& c : cases) {
        auto result = parseIntString(c.text);
        ASSERT_EQ(result.isOk(), c.ok) << c.text;
        // The 0 in a failing row is not compared; such a row is judged by its error text.
        if (c.ok) {
            EXPECT_EQ(result.value(), c.value) << c.text;
        } else {
            EXPECT_EQ(result.error(), c.error) << c.text;
        }
    }
}

// Trailing zeros and a bare point are dropped, and 1e6 needs a seventh digit, so it switches to an
// exponent. Floats that differ only past the sixth digit share a key.
TEST(CellEncoding, FloatKeysHaveSixSignificantDigits) {
    EXPECT_EQ(floatKey(1.5f), "1.5");
    EXPECT_EQ(floatKey(2.0f), "2");
    EXPECT_EQ(floatKey(3.14159265f), "3.14159");
    EXPECT_EQ(floatKey(1.0f / 3.0f), "0.333333");
    EXPECT_EQ(floatKey(1e6f), "1e+06");
}

// The in-place reading of quoted values must agree with the full one on every text.
TEST(CellEncoding, QuotedTextReadsAsTheFullReading) {
    const std::vector<std::string> values = {
        "\"abc\"", "\"\"", "\"a b~!\"", "\"a\\\"b\"", "\"a\\nb\"", "\"\\u0416\"", "\"\xD0\x96\"", "\"\xFF\"",
        "\"a\x01\"", "\"a\tb\"", "\"a\x7F\"", "\"a\"b\"", "\"a\\\"", "\"", "\"abc", "abc\"", "abc", "", "'a'",
    };
    for (const std::string& value : values) {
        const stvcc::adapters::QuotedText quoted(value);
        const auto expected = stvcc::adapters::unquoteCfgString(value);
        // A mismatch ends the test here, so below this line both readings hold text or neither
        // does, and dereferencing both is valid.
        ASSERT_EQ(static_cast<bool>(quoted), expected.has_value()) << value;
        if (expected) EXPECT_EQ(*quoted, *expected) << value;
    }
}

}  // namespace
