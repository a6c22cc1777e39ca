// Where the lines of main.p start, and where a handler's parameter list lies in it.
#include <gtest/gtest.h>

#include "qorcc/infrastructure/ParamListLocator.h"

namespace {

using namespace qorcc;
using domain::ParamListSpan;
using infrastructure::locateParamList;
using infrastructure::SourceLineIndex;

TEST(SourceLineIndex, LineBreaks) {
    const struct {
        const char* text;
        std::vector<std::size_t> starts;
    } rows[] = {
        {"", {0}},
        {"ab", {0}},
        {"a\nb", {0, 2}},
        {"a\r\nb", {0, 3}},
        {"a\rb", {0, 2}},
        {"a\n", {0, 2}},  // a final break leaves an empty last line
        {"\r\r\n\n", {0, 1, 3, 4}},
    };
    for (const auto& row : rows) {
        const SourceLineIndex lines(row.text);
        std::vector<std::size_t> starts;
        // Lines are numbered from 1, so lineCount() itself is still a valid argument.
        for (std::size_t line = 1; line <= lines.lineCount(); ++line) starts.push_back(lines.lineStart(line));
        EXPECT_EQ(starts, row.starts) << row.text;
    }
    const SourceLineIndex lines("ab\ncd\n");
    EXPECT_EQ(lines.lineOf(0), 1u);
    EXPECT_EQ(lines.lineOf(2), 1u);
    EXPECT_EQ(lines.lineOf(3), 2u);
    EXPECT_EQ(lines.lineOf(6), 3u);
}

// The span as a compact text: the bytes between the parentheses and their lines, or "none".
std::string located(const std::string& text, std::uint32_t line, const std::string& name) {
    // The index and the span refer to offsets in the same text, so both must come from the same
    // bytes.
    const ParamListSpan span = locateParamList(text, SourceLineIndex(text), line, name);
    // A default span means not found, and returning here also keeps byteStart - 1 from wrapping
    // below zero. An empty list is still a find: f() in "public f()" gives 9 for both offsets,
    // which renders as "[]".
    if (span == ParamListSpan{}) return "none";
    // byteStart is the byte after the opening parenthesis and byteEnd is the closing one itself,
    // so their difference is the length of the list.
    EXPECT_EQ(text[span.byteStart - 1], '(');
    EXPECT_EQ(text[span.byteEnd], ')');
    return "[" + text.substr(span.byteStart, span.byteEnd - span.byteStart) + "] " + std::to_string(span.startLine) +
           "-" + std::to_string(span.endLine);
}

TEST(ParamListLocator, Spans) {
    const struct {
        const char* label;
        std::string text;
        std::uint32_t line;
        std::string name;
        std::string expected;
    } rows[] = {
        {"on its line", "#include \"x\"\n\npublic OnPing(a, b)\n{\n}\n", 3, "OnPing", "[a, b] 3-3"},
        {"no parameters", "public f()\n{\n}\n", 1, "f", "[] 1-1"},
        {"over two lines", "public f(a,\n  b)\n{\n}\n", 1, "f", "[a,\n  b] 1-2"},
        {"CRLF over two lines", "x\r\npublic f(a,\r\n  b)\r\n", 2, "f", "[a,\r\n  b] 2-3"},
        {"lone CR breaks", "x\rpublic f(c)\r", 2, "f", "[c] 2-2"},
        {"name on the line after the keyword", "public\nFloat:f(Float:x)\n{\n}\n", 1, "f", "[Float:x] 2-2"},
        {"comment with a parenthesis first", "/* (x) */ public f(a)\n", 1, "f", "[a] 1-1"},
        {"comment between name and list", "public f /* ( */ (a)\n", 1, "f", "[a] 1-1"},
        {"line comment with a parenthesis", "public f // (x)\n(a)\n", 1, "f", "[a] 2-2"},
        {"string with a parenthesis first", "new s[] = \"(\"; public f(a)\n", 1, "f", "[a] 1-1"},
        {"literal with ) inside the list", "public f(const s[] = \")\", b)\n", 1, "f", "[const s[] = \")\", b] 1-1"},
        {"escaped quote in a literal", "public f(c = '\\'', d)\n", 1, "f", "[c = '\\'', d] 1-1"},
        {"nested parentheses", "public f(a = (1 + (2)), b)\n", 1, "f", "[a = (1 + (2)), b] 1-1"},
        // Two handlers on one line: each finds its own list, not the first of the line.
        {"second handler on the line", "public a(x) {} public b(y) {}\n", 1, "b", "[y] 1-1"},
        {"name is a whole word", "public bb(x) {} public b(y) {}\n", 1, "b", "[y] 1-1"},
        {"line 0", "public f(a)\n", 0, "f", "none"},
        {"beyond the last line", "public f(a)\n", 3, "f", "none"},
        {"the empty last line", "public f(a)\n", 2, "f", "none"},
        {"name not there", "public f(a)\n", 1, "g", "none"},
        {"empty name", "public f(a)\n", 1, "", "none"},
        {"list never closed", "public f(a, (b)\n", 1, "f", "none"},
        {"opening parenthesis is the last byte", "public f(", 1, "f", "none"},
        {"unclosed literal in the list", "public f(s = \")\n", 1, "f", "none"},
        {"unclosed comment before the head", "/* public f(a)\n", 1, "f", "none"},
        {"comment opener at the very end", "public f(a /*", 1, "f", "none"},
        {"comment that closes itself at once is not closed", "public f /*/ (a) */ (b)\n", 1, "f", "[b] 1-1"},
    };
    for (const auto& row : rows) EXPECT_EQ(located(row.text, row.line, row.name), row.expected) << row.label;
}

// The same source with LF and with CR LF breaks: the byte offsets move, the line numbers do not.
TEST(ParamListLocator, CarriageReturnsShiftTheSpans) {
    const std::string lf = "#include \"project.inc\"\n\npublic onData(a, b)\n{\n}\n";
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const ParamListSpan plain = locateParamList(lf, SourceLineIndex(lf), 3, "onData");
    const ParamListSpan shifted = locateParamList(crlf, SourceLineIndex(crlf), 3, "onData");
    EXPECT_EQ(shifted.byteStart, plain.byteStart + 2);
    EXPECT_EQ(shifted.byteEnd, plain.byteEnd + 2);
    EXPECT_EQ(shifted.startLine, 3u);
    EXPECT_EQ(shifted.endLine, 3u);
}

TEST(ParamListLocator, BinaryAndLargeTexts) {
    std::string binary;
    // 37 is odd, so each run of 256 steps yields every byte value once, including quotes, slashes,
    // parentheses, NUL, CR and LF.
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37) % 256);
    for (std::uint32_t line = 0; line < 40; ++line) {
        // No particular result is expected here. Either nothing is found, or the span lies inside
        // the text between two real parentheses.
        const ParamListSpan span = locateParamList(binary, SourceLineIndex(binary), line, "f");
        if (span == ParamListSpan{}) continue;
        // This stops the test on failure, because the checks below index the text with these
        // offsets.
        ASSERT_LT(span.byteEnd, binary.size());
        EXPECT_EQ(binary[span.byteStart - 1], '(');
        EXPECT_EQ(binary[span.byteEnd], ')');
    }
    // A handler after a megabyte of other code.
    std::string large;
    for (int i = 0; i < 20000; ++i) large += "public h" + std::to_string(i) + "(a, \"(\" /* ) */)\n{\n}\n";
    large += "public last(x, y)\n{\n}\n";
    EXPECT_EQ(located(large, 60001, "last"), "[x, y] 60001-60001");
    EXPECT_EQ(located(large, 1, "last"), "[x, y] 60001-60001");
}

}  // namespace
