// Tokens and literals: numbers with separators, rationals, names, character
// escapes, the literal queue of strings, UTF-8 input and code pages.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/stvcc/pawn/front/PawnRun.h"

using pawntest::compileScript;
using pawntest::ScriptDir;

namespace {

// Compiles a program that checks `expr == expected` at compile time.
pawntest::RunResult checkValue(const std::string& prefix, const std::string& expr, const std::string& expected) {
    ScriptDir dir;
    return compileScript(dir, prefix + "#if (" + expr + ") != (" + expected + ")\n#error mismatch\n#endif\nmain(){}\n");
}

TEST(PawnLexer, IntegerNumbers) {
    struct Row {
        const char* text;
        const char* value;
    };
    // Separators are accepted before groups of three or four decimal digits, two or four
    // hexadecimal digits and eight binary digits. A leading zero does not mean octal: 017 is 17.
    // The first oversized number is 2^64 + 1, which leaves 1 in the low bits of the cell.
    const Row rows[] = {
        {"1'000'000", "1000000"}, {"1'0000", "10000"}, {"0xFF'FF", "65535"}, {"0b1010'10101010", "2730"},
        {"0x", "0"}, {"0x1f", "31"}, {"0b101", "5"}, {"017", "17"}, {"'a'", "97"},
        // too large for a cell: the digits wrap around
        {"18446744073709551617", "1"}, {"0x1'0000'0000'0000'0002", "2"},
    };
    for (const auto& row : rows) {
        auto r = checkValue("", row.text, row.value);
        EXPECT_EQ(r.code, 0) << row.text << "\n" << r.errors;
    }
    // Groups of the wrong length, an empty group, an upper-case X in the prefix, and letters
    // running on from the digits. The expected value plays no part, as the literal itself is
    // rejected.
    for (const char* bad : {"1'00", "0b1'01", "0X10", "12ab", "1''000"}) {
        auto r = checkValue("", bad, "0");
        EXPECT_EQ(r.code, 1) << bad;
        EXPECT_NE(r.errors.find("error 92: number \""), std::string::npos) << bad << "\n" << r.errors;
    }
}

TEST(PawnLexer, RationalNumbers) {
    auto noTag = checkValue("", "1.5", "0");
    EXPECT_NE(noTag.errors.find("error 70: "), std::string::npos) << noTag.errors;
    // The "_:" override removes the tag, so the raw cell is compared with a plain integer. With
    // three decimals 1.2345 is stored as 1234: the last digit is dropped with a warning, and the
    // compilation still succeeds.
    auto fixed = checkValue("#pragma rational Fixed(3)\n", "_:1.2345", "1234");
    EXPECT_EQ(fixed.code, 0) << fixed.errors;
    EXPECT_NE(fixed.errors.find("warning 222: "), std::string::npos) << fixed.errors;
    auto exponent = checkValue("#pragma rational Fixed(3)\n", "_:1.5e-1", "0");
    EXPECT_EQ(exponent.code, 0) << exponent.errors;
    // Without a digit count the cell holds the bits of an IEEE single, and 0x3FC00000 is 1.5.
    auto floating = checkValue("#pragma rational Float\n", "_:1.5", "0x3FC00000");
    EXPECT_EQ(floating.code, 0) << floating.errors;
    // Out of range: an infinity in floating point; fixed point clamps to the largest cell.
    auto infinite = checkValue("#pragma rational Float\n", "_:1.0e400", "0x7F800000");
    EXPECT_EQ(infinite.code, 0) << infinite.errors;
    auto hugeFixed = checkValue("#pragma rational Fixed(3)\n", "_:99999999999999999999.5e30", "cellmax");
    EXPECT_EQ(hugeFixed.code, 0) << hugeFixed.errors;
}

TEST(PawnLexer, NamesAndCharacters) {
    ScriptDir dir;
    // The name has 40 characters; the first 31 are kept, which is three runs of ten and one more
    // "a".
    auto longName = compileScript(dir, "const abcdefghijabcdefghijabcdefghijabcdefghij = 1;\nmain(){}\n");
    EXPECT_NE(longName.errors.find("warning 200: \"abcdefghijabcdefghijabcdefghija\" is cut to 31 characters"),
              std::string::npos)
        << longName.errors;

    struct Row {
        const char* text;
        const char* value;
    };
    // The backslashes are doubled for C++, so the script sees '\n' and so on. A number after the
    // backslash is decimal, so '\65' is 65 and not octal 53. The semicolon that closes a numeric
    // escape is optional.
    const Row rows[] = {
        {"'\\n'", "10"}, {"'\\t'", "9"}, {"'\\e'", "27"}, {"'\\x41;'", "65"}, {"'\\x41'", "65"},
        {"'\\65'", "65"}, {"'\\\\'", "92"}, {"'\\''", "39"}, {"'\\%'", "37"},
    };
    for (const auto& row : rows) {
        auto r = checkValue("", row.text, row.value);
        EXPECT_EQ(r.code, 0) << row.text << "\n" << r.errors;
    }
    auto badEscape = checkValue("", "'\\q'", "0");
    EXPECT_NE(badEscape.errors.find("error 27: "), std::string::npos) << badEscape.errors;
    // A second character before the closing quote makes the constant invalid.
    auto unclosed = checkValue("", "'ab' + 0", "97");
    EXPECT_NE(unclosed.errors.find("error 27: character constant or escape is not valid; the text that follows is skipped"),
              std::string::npos)
        << unclosed.errors;
}

// Broken input must end in a failed result with at least one message, rather than in a hang or a
// crash. Which message appears is left open, since several errors can follow from one stray byte.
TEST(PawnLexer, BadInputEndsInMessages) {
    const char* sources[] = {
        "main(){ \"unterminated }\n",
        "main(){ ''unterminated }\n",
        "/* never closed\nmain(){}\n",
        "main(){ \x01\x02\xff\xfe; }\n",
        "main(){ a\x7f }\n",  // the directive end marker as a stray byte
        "e(({#l(\x8d\x7fO?((",
        "i(@{i\n#di'u$\x7f",  // a stray 127 ending a line that starts with "#"
        "e(\xf5{,...\n#pra/\xd7....\x7f",
        "main(",
        "\"",
        "#define\n#if\n#include\n#pragma\n#line\n#file\n#undef\n",
    };
    for (const char* source : sources) {
        ScriptDir dir;
        auto r = compileScript(dir, source);
        EXPECT_EQ(r.code, 1) << source << "\n" << r.errors;
        EXPECT_FALSE(r.errors.empty()) << source;
    }
}

// Direct use of the literal queue and the string readers.
class LiteralQueue : public ::testing::Test {
protected:
    // The queue is global state of the compiler, so the lock is taken before anything is touched.
    // litmax must state the real capacity, 500 cells, because the queue's growth depends on it.
    void SetUp() override {
        lock_ = stvcc::pawn::acquireCompilerLock();
        front_reset();
        litmax = 500;
        litq = static_cast<cell*>(std::malloc(sizeof(cell) * 500));
        litidx = 0;
    }
    // Frees whatever litq points to now, as a test that outgrew the first 500 cells may have had
    // the block replaced. The lock is still held here.
    void TearDown() override {
        std::free(litq);
        litq = nullptr;
        litidx = 0;
    }
    // Copies only the used part; the cells from litidx up to litmax are not initialised.
    std::vector<cell> cells() const { return std::vector<cell>(litq, litq + litidx); }

private:
    // Released when the fixture is destroyed, which is after TearDown has cleared the queue.
    std::unique_lock<std::mutex> lock_;
};

// The first character goes to the highest byte of a cell. "abcd" fills one cell exactly, so its
// terminator needs a second; "abcde" puts 0x65 at the top of the second cell, and the zero bytes
// left there end the string. Setting litidx to 0 empties the queue between the cases.
TEST_F(LiteralQueue, PackedStringsFillCellsFromTheTop) {
    packedstring(reinterpret_cast<const unsigned char*>(""), 0);
    EXPECT_EQ(cells(), std::vector<cell>{0});
    litidx = 0;
    packedstring(reinterpret_cast<const unsigned char*>("abcd"), 0);
    EXPECT_EQ(cells(), (std::vector<cell>{0x61626364, 0}));
    litidx = 0;
    packedstring(reinterpret_cast<const unsigned char*>("abcde"), 0);
    EXPECT_EQ(cells(), (std::vector<cell>{0x61626364, 0x65000000}));
}

TEST_F(LiteralQueue, UnpackedStringsTakeOneCellPerCharacter) {
    // Makes the bytes D0 96 count as one character: 0x10 * 64 + 0x16 = 0x416. In raw mode below,
    // the backslash is an ordinary character and takes a cell of its own.
    sc_is_utf8 = 1;
    unpackedstring(reinterpret_cast<const unsigned char*>("a\\n\xD0\x96"), 0);
    EXPECT_EQ(cells(), (std::vector<cell>{'a', 10, 0x416, 0}));
    litidx = 0;
    unpackedstring(reinterpret_cast<const unsigned char*>("a\\n"), RAWMODE);
    EXPECT_EQ(cells(), (std::vector<cell>{'a', '\\', 'n', 0}));
}

// A character literal cut off by the end of its line ("'" as the last byte of a
// file) must leave the reader on the terminator: stepping over it ran the lexer
// into the bytes after the line.
TEST(PawnLexer, CharacterReaderStopsAtTheEndOfTheLine) {
    auto lock = stvcc::pawn::acquireCompilerLock();
    front_reset();
    for (int flags : {0, UTF8MODE, RAWMODE}) {
        // The reader starts on the terminator. The quote and the x behind it are bait: a reader
        // that steps over the zero would return one of them or move p.
        const unsigned char text[] = {'\0', '\'', 'x', '\0'};
        const unsigned char* p = text;
        EXPECT_EQ(litchar(&p, flags), 0) << flags;
        EXPECT_EQ(p, text) << flags;
    }
    // A std::mutex cannot be locked again by the thread that holds it, so the lock is given up
    // before a whole compilation is run.
    lock.unlock();
    ScriptDir dir;
    auto r = compileScript(dir, "main(){ new c = '");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.errors.find("error 27: "), std::string::npos) << r.errors;
}

TEST_F(LiteralQueue, GrowsAndKeepsOrder) {
    // Cell i holds the value i, so later positions show how far each cell was moved. The queue has
    // room for 500 at the start and must grow on the way.
    for (int i = 0; i < 1200; ++i) litadd(i);
    EXPECT_EQ(litidx, 1200);
    EXPECT_GE(litmax, 1200);
    // Puts one -1 at position 0, which moves the old 0 to position 1, and litremove then takes
    // that out. The count is 1200 again, and from position 1 on each cell still equals its index.
    litinsert(-1, 0, 1);
    litremove(1);
    EXPECT_EQ(litq[0], -1);
    EXPECT_EQ(litq[1], 1);
    EXPECT_EQ(litq[1199], 1199);
    // a run goes in at once, past the queue's room, and everything behind it moves along
    litinsert(7, 2, 1000);
    // 1200 + 1000 cells. The run fills positions 2 to 1001, so the value 2 moves to 1002 and the
    // last value, 1199, to 2199.
    EXPECT_EQ(litidx, 2200);
    EXPECT_GE(litmax, 2200);
    EXPECT_EQ(litq[1], 1);
    EXPECT_EQ(litq[2], 7);
    EXPECT_EQ(litq[1001], 7);
    EXPECT_EQ(litq[1002], 2);
    EXPECT_EQ(litq[2199], 1199);
}

TEST(PawnUtf8, Decoder) {
    struct Row {
        std::vector<unsigned char> bytes;
        std::int64_t value;
    };
    const Row rows[] = {
        {{'A'}, 'A'},
        {{0xC3, 0xA9}, 0xE9},
        {{0xE2, 0x82, 0xAC}, 0x20AC},
        {{0xF0, 0x9F, 0x98, 0x80}, 0x1F600},
        {{0xC0, 0x80}, -1},            // overlong zero
        {{0xED, 0xA0, 0x80}, -1},      // surrogate
        {{0xEF, 0xBF, 0xBE}, -1},      // U+FFFE
        {{0x80}, -1},                  // stray continuation byte
        {{0xE2, 0x82}, -1},            // cut short
    };
    for (const auto& row : rows) {
        std::vector<unsigned char> text = row.bytes;
        // The terminator gives a sequence that is cut short a byte to fail on, inside the buffer.
        text.push_back(0);
        const unsigned char* end = nullptr;
        EXPECT_EQ(get_utf8_char(text.data(), &end), row.value) << int(row.bytes[0]);
        // On success the end pointer is just past the character; on failure it is back at the
        // first byte, so the caller can read the same bytes in another way.
        EXPECT_EQ(end, row.value < 0 ? text.data() : text.data() + row.bytes.size());
    }
}

TEST(PawnUtf8, IncludedFiles) {
    // Every included file is checked; the main input is read through the code page.
    struct Row {
        const char* name;
        std::string include;
        int code;
        const char* message;
    };
    // The byte C6 opens a two-byte sequence, but a quote or a line end follows it, so those files
    // are not UTF-8. Without a mark such a file falls back to the code page; with one it
    // contradicts its own mark and is an error.
    const Row rows[] = {
        {"UTF-8 takes code points", "#if '\xD0\x96' != 0x416\n#error utf8\n#endif\n", 0, ""},
        {"byte-order mark is skipped", "\xEF\xBB\xBF#if '\xD0\x96' != 0x416\n#error bom\n#endif\n", 0, ""},
        {"other files use the code page", "#if '\xC6' != 0xC6\n#error latin\n#endif\n", 0, ""},
        {"mark on a file that is not UTF-8", "\xEF\xBB\xBF// \xC6\n", 1, "error 77: "},
    };
    for (const auto& row : rows) {
        ScriptDir dir;
        dir.write("chars.inc", row.include);
        auto r = compileScript(dir, "#include \"chars\"\nmain(){}\n");
        EXPECT_EQ(r.code, row.code) << row.name << "\n" << r.errors;
        // An empty message is found in any text, so for the rows that succeed the result code
        // alone decides.
        EXPECT_NE(r.errors.find(row.message), std::string::npos) << row.name << "\n" << r.errors;
    }
    ScriptDir dir;
    auto mainInput = compileScript(dir, "#if '\xC6' != 0xC6\n#error main\n#endif\nmain(){}\n");
    EXPECT_EQ(mainInput.code, 0) << mainInput.errors;
}

TEST(PawnCodepage, MappingFilesAreBareNamesInTheirFolder) {
    auto lock = stvcc::pawn::acquireCompilerLock();
    ScriptDir dir;
    // The numbers may be hexadecimal or decimal. A line with two maps a byte to a character, and a
    // line with one marks a lead byte.
    dir.write("codepage/cp1251.txt", "# comment\n0xC0 0x0410\n0x81\n\n65 66 # A becomes B\n");
    dir.write("outside.txt", "0x41 0x42\n");
    ASSERT_EQ(cp_path(dir.path().c_str(), "codepage"), 1);
    // The short name selects cp1251.txt: the "cp" and the extension are added to it.
    EXPECT_EQ(cp_set("1251"), 1);
    const unsigned char text[] = {0xC0, 0x81, 0x41, 0x42, 0};
    const unsigned char* p = text;
    // Each call moves p on by one byte, so the order of the four checks follows the order of the
    // bytes in text.
    EXPECT_EQ(cp_translate(p, &p), 0x410);
    EXPECT_EQ(cp_translate(p, &p), 0xFFFE); // lead byte
    EXPECT_EQ(cp_translate(p, &p), 66);
    EXPECT_EQ(cp_translate(p, &p), 0xFFFF); // not in the file
    EXPECT_EQ(cp_set("nonexistent"), 0);
    EXPECT_EQ(cp_set("toolongname13"), 0);
    // outside.txt does exist one level above the folder, yet neither the relative nor the absolute
    // path to it is accepted.
    EXPECT_EQ(cp_set("../outside.txt"), 0);
    EXPECT_EQ(cp_set((dir.path() + "/outside.txt").c_str()), 0);
    EXPECT_EQ(cp_set(""), 1); // identity again
    p = text;
    EXPECT_EQ(cp_translate(p, &p), 0xC0);
    EXPECT_EQ(cp_path(std::string(250, 'x').c_str(), "codepage"), 0);
    // The code page outlives this test, so it is put back while the lock is still held.
    cp_reset();
}

TEST(PawnSources, SamePath) {
    struct Row {
        const char* a;
        const char* b;
        int same;
    };
    // "." and doubled or trailing slashes drop out and ".." cancels the folder before it, so
    // a/./b/../c becomes a/c. A result of 1 does not need equal text: an absolute path against a
    // relative one, and a path that starts with "..", also count as the same here.
    const Row rows[] = {
        {"a/./b/../c", "a/c", 1}, {"/abs/x", "rel/x", 1}, {"a/b", "a/c", 0}, {"a//b/", "a/b", 1},
        {"../x", "y", 1}, {"a/b/c", "a/b", 0}, {"/a/b", "/a/b", 1},
    };
    for (const auto& row : rows) EXPECT_EQ(samepath(row.a, row.b), row.same) << row.a << " " << row.b;
}

}  // namespace
