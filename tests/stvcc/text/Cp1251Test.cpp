// Tests of the CP1251 conversion: what converts and what is refused, the upper half against another codec.
#include "stvcc/text/Cp1251.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks two conversions from UTF-8 to CP1251: one that gives bytes for every input here, and one
// that gives nullopt when the text has no exact equivalent. A hand-written table runs both on the
// same inputs. A second test takes the upper 128 bytes as python3 decodes them and expects the
// strict conversion to lead back to the same byte, skipping itself when python3 yields nothing.
Bytes bytes(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

struct ConversionCase {
    const char* name;
    std::string input;
    // Two kinds of loss show in the table: a character without a byte becomes '?', while malformed
    // UTF-8 is copied through byte by byte. A supplementary character gives two question marks.
    Bytes lossy;                 // utf8ToCp1251
    // An empty Bytes is a success and differs from nullopt, as the empty input shows.
    std::optional<Bytes> exact;  // tryUtf8ToCp1251
};

TEST(Cp1251Test, ConvertsAndRefusesAsTheCodePageDictates) {
    // The text with a zero byte is built with its length, since a plain literal would end at the
    // zero. The literal "\xD0" "A" is split because A is a hex digit and would join the escape.
    const std::vector<ConversionCase> cases = {
        {"empty", "", {}, Bytes{}},
        {"ascii", "Ab 1", bytes({'A', 'b', ' ', '1'}), bytes({'A', 'b', ' ', '1'})},
        {"zero byte", std::string("a\0b", 3), bytes({'a', 0, 'b'}), bytes({'a', 0, 'b'})},
        {"cyrillic word", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
         bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}), bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2})},
        {"euro", "\xE2\x82\xAC", bytes({0x88}), bytes({0x88})},
        {"numero", "\xE2\x84\x96", bytes({0xB9}), bytes({0xB9})},
        {"no-break space", "\xC2\xA0", bytes({0xA0}), bytes({0xA0})},
        {"e acute has no byte", "\xC3\xA9", bytes({'?'}), std::nullopt},
        {"U+0098 is unassigned", "\xC2\x98", bytes({'?'}), std::nullopt},
        {"supplementary", "\xF0\x9F\x98\x80", bytes({'?', '?'}), std::nullopt},
        {"lone 0xFF", "\xFF", bytes({0xFF}), std::nullopt},
        {"lone continuation", "\x80", bytes({0x80}), std::nullopt},
        {"overlong C0 80", "\xC0\x80", bytes({0xC0, 0x80}), std::nullopt},
        {"truncated E2 82", "\xE2\x82", bytes({0xE2, 0x82}), std::nullopt},
        {"encoded surrogate", "\xED\xA0\x80", bytes({0xED, 0xA0, 0x80}), std::nullopt},
        {"broken lead then ascii", "\xD0" "A", bytes({0xD0, 'A'}), std::nullopt},
        {"above U+10FFFF", "\xF4\x90\x80\x80", bytes({0xF4, 0x90, 0x80, 0x80}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stvcc::utf8ToCp1251(c.input), c.lossy);
        EXPECT_EQ(stvcc::tryUtf8ToCp1251(c.input), c.exact);
    }
}

// Every byte of the upper half, as an independent codec decodes it, must map back to itself.
TEST(Cp1251Test, UpperHalfMatchesAnIndependentCodec) {
    const char* script =
        "python3 -c \"import sys\n"
        "for b in range(0x80, 0x100):\n"
        "    try: print(b, bytes([b]).decode('cp1251').encode('utf-8').hex())\n"
        "    except UnicodeDecodeError: print(b, '-')\"";
    // popen starts a shell, so it normally succeeds even without python3; the row count after the
    // loop catches that case.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(script, "r"), pclose);
    if (!pipe) GTEST_SKIP() << "python3 is not available";
    char line[64];
    int rows = 0;
    while (fgets(line, sizeof line, pipe.get()) != nullptr) {
        unsigned code = 0;
        char hex[32] = {};
        // The width 31 leaves room for the terminator in hex. Lines without both fields are passed
        // over and not counted.
        if (std::sscanf(line, "%u %31s", &code, hex) != 2) continue;
        ++rows;
        if (std::string(hex) == "-") {
            EXPECT_EQ(code, 0x98u);
            continue;
        }
        std::string utf8;
        // Two hex digits make one byte: "e282ac" becomes E2 82 AC, which must convert to byte
        // 0x88.
        for (std::size_t i = 0; i + 1 < std::string(hex).size(); i += 2) {
            utf8.push_back(static_cast<char>(std::stoi(std::string(hex).substr(i, 2), nullptr, 16)));
        }
        EXPECT_EQ(stvcc::tryUtf8ToCp1251(utf8), Bytes{static_cast<std::uint8_t>(code)}) << "byte " << code;
    }
    if (rows == 0) GTEST_SKIP() << "python3 gave no table";
    // A table cut short fails here instead of passing on the rows that did arrive.
    EXPECT_EQ(rows, 128);
}

}  // namespace
