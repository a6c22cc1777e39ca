// Tests of the program-text test: which bytes mark a text as binary, in and out of string literals.
#include "stvcc/twc/ProgramText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using stvcc::twc::firstBinaryByte;

// Checks the offset, counted from zero, of the first byte that marks a program text as binary, or
// nullopt when there is none. Control bytes are tolerated inside a string literal, but NUL is not.
// Literal tracking matters: in the row where the literal closes, the byte at 5 is skipped and the
// one at 8 is reported. Texts holding NUL use the s suffix, because conversion from a plain
// literal would stop at the first NUL.
TEST(ProgramText, BinaryBytesAreFoundOutsideLiteralsAndNulEverywhere) {
    using namespace std::string_literals;
    const struct {
        const char* name;
        std::string text;
        std::optional<std::size_t> offset;
    } rows[] = {
        {"plain text", "program \"p\"\nchain c on device_start {\n\ta = 1\r\n}\n", std::nullopt},
        {"form feed, vertical tab and escape are the lexer's to refuse", "a = 1\f\v\x1b\n", std::nullopt},
        {"every control byte but NUL inside a literal", "s = \"\x01\x08\x0e\x1a\x1b\x1f\x7f\"", std::nullopt},
        {"a control byte after the literal ends", "s = \"\x01\" \x01", 8},
        {"an escaped quote keeps the literal open", "s = \"\\\"\x02\"", std::nullopt},
        {"a line break ends an unclosed literal", "s = \"a\n\x02", 7},
        {"a carriage return ends it too", "s = \"a\r\x02", 7},
        {"an escaped line break does not", "s = \"a\\\n\x02\"", std::nullopt},
        {"NUL inside a literal", "s = \"a\0b\""s, 6},
        {"NUL outside", "a\0"s, 1},
        {"a control byte before any literal", "program \"x\"\n\x01\x02", 12},
        {"an archive's header", "PK\x03\x04\x14\0\0\0"s, 2},
        {"an image header", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, 6},
        {"empty", "", std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(firstBinaryByte(row.text), row.offset) << row.name;
    }
}

}  // namespace
