// Tests of the lexer: token streams and diagnostics, spans, reuse, keywords, and arbitrary bytes.
#include "stvcc/twc/TwcLexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using stvcc::twc::TokenKind;
using stvcc::twc::TwcLexer;
using stvcc::twc::TwcToken;

// One token as KIND or KIND(text); the text is shown only when it differs from the kind's name.
std::string describe(const TwcToken& token) {
    // Punctuation and keywords have a kind name equal to their source text, so they print bare:
    // "=" stays "=", while a number prints as NUMBER(1).
    const std::string name = stvcc::twc::tokenKindName(token.kind);
    // The text compared here is two characters, a backslash and the letter n, not a line feed. A
    // newline token with any other text keeps it, which is how "x;y" shows its separator as NL(;).
    if (token.text == name || token.kind == TokenKind::Eof ||
        (token.kind == TokenKind::Newline && token.text == "\\n")) {
        return name;
    }
    return name + "(" + token.text + ")";
}

std::string serialize(const std::vector<TwcToken>& tokens) {
    std::string out;
    for (const auto& token : tokens) {
        // The separator depends on the output so far, so there is no leading space. This works
        // because describe gives at least the kind name for a token.
        if (!out.empty()) out += ' ';
        out += describe(token);
    }
    return out;
}

std::string serializeDiagnostics(const stvcc::Diagnostics& diagnostics) {
    std::string out;
    for (const auto& d : diagnostics) {
        if (!out.empty()) out += " | ";
        out += std::to_string(stvcc::codeNumber(d.code)) + " " + d.message;
        // Only the first span is shown, and a diagnostic without spans prints without a position
        // instead of reading an empty list.
        if (!d.spans.empty()) {
            const auto& s = d.spans.front();
            // The end is exclusive: a single character at column 2 prints as 1:2-1:3.
            out += " @" + std::to_string(s.startLine) + ":" + std::to_string(s.startCol) + "-" +
                   std::to_string(s.endLine) + ":" + std::to_string(s.endCol);
        }
    }
    return out;
}

struct LexCase {
    const char* name;
    std::string source;
    // Expected stream in the form of serialize. DURATION carries milliseconds, not source text:
    // 1.5min is 1.5 * 60000 = 90000, and 0.4ms becomes 0. A duration that is malformed or too
    // large stays in the stream as DURATION(0), and a malformed number stays a NUMBER, so the
    // tokens after it are still read.
    std::string tokens;
    // Expected diagnostics, compared in every case. Many cases expect both tokens and errors,
    // because an error does not end the stream.
    std::string diagnostics;
};

TEST(TwcLexerTest, TokenStreamsAndDiagnostics) {
    // The first cases fix when a line break becomes NL: only after a token that can end a
    // statement, and not inside parentheses or brackets. So "f(a\n)" has no NL after a, and "a
    // +\nb" none after the plus. The end of the text counts as a line break too. After a closing
    // brace, a following else or while suppresses the NL, but only as a whole word: "}\nelsewhere"
    // still gets one.
    const std::vector<LexCase> cases = {
        {"empty text", "", "EOF", ""},
        {"two assignments", "a = 1\nb = 2", "IDENT(a) = NUMBER(1) NL IDENT(b) = NUMBER(2) NL EOF", ""},
        {"line break inside parentheses", "f(a\n)", "IDENT(f) ( IDENT(a) ) NL EOF", ""},
        {"line break inside brackets", "[a\n,b]", "[ IDENT(a) , IDENT(b) ] NL EOF", ""},
        {"braces on three lines", "{\nx\n}", "{ IDENT(x) NL } NL EOF", ""},
        {"else after brace", "}\nelse {", "} else { EOF", ""},
        {"while after brace", "}\nwhile x", "} while IDENT(x) NL EOF", ""},
        {"longer word after brace", "}\nelsewhere = 1", "} NL IDENT(elsewhere) = NUMBER(1) NL EOF", ""},
        {"else last word", "}\nelse", "} else EOF", ""},
        {"semicolon", "x;y", "IDENT(x) NL(;) IDENT(y) NL EOF", ""},
        {"semicolon then line break", "x;\ny", "IDENT(x) NL(;) IDENT(y) NL EOF", ""},
        {"operator at end", "a +", "IDENT(a) + EOF", ""},
        {"operator continues line", "a +\nb", "IDENT(a) + IDENT(b) NL EOF", ""},
        {"keywords", "program chain page on if else while do true false null break continue finish return "
                     "wait_until import as const int float goto",
         "program chain page on if else while do true false null break continue finish return wait_until "
         "import as const int float goto EOF",
         ""},
        {"non-keywords", "string script config param scope While",
         "IDENT(string) IDENT(script) IDENT(config) IDENT(param) IDENT(scope) IDENT(While) NL EOF", ""},
        {"operators longest match",
         "+ - * / % << >> & ^ | && || > < >= <= == != = += -= *= /= %= <<= >>= &= ^= |= ( ) { } [ ] , :",
         "+ - * / % << >> & ^ | && || > < >= <= == != = += -= *= /= %= <<= >>= &= ^= |= ( ) { } [ ] , : EOF",
         ""},
        {"numbers", "0x1F 0o17 0b101 1.5e-3 7E-2 12", "NUMBER(0x1F) NUMBER(0o17) NUMBER(0b101) NUMBER(1.5e-3) "
                                                   "NUMBER(7E-2) NUMBER(12) NL EOF", ""},
        {"digit outside base ends token", "0b102", "NUMBER(0b10) NUMBER(2) NL EOF", ""},
        {"number then point", "5.", "NUMBER(5) ERROR(.) EOF", "600 unexpected character '.' @1:2-1:3"},
        {"point then number", ".5", "ERROR(.) NUMBER(5) NL EOF", "600 unexpected character '.' @1:1-1:2"},
        {"bare prefix is malformed", "0x", "NUMBER(0x) NL EOF",
         "608 malformed number '0x': digits must follow the prefix @1:1-1:3"},
        {"bare binary prefix", "0b", "NUMBER(0b) NL EOF",
         "608 malformed number '0b': digits must follow the prefix @1:1-1:3"},
        {"exponent without digits", "1e", "NUMBER(1e) NL EOF",
         "608 malformed number '1e': digits must follow the exponent @1:1-1:3"},
        {"signed exponent without digits", "2E+", "NUMBER(2E+) NL EOF",
         "608 malformed number '2E+': digits must follow the exponent @1:1-1:4"},
        {"malformed duration", "1ems", "DURATION(0) NL EOF",
         "608 malformed number '1ems': digits must follow the exponent @1:1-1:5"},
        {"durations", "250ms 1h 1.5min 90min 0.4ms 2e3ms 1.5s 2m",
         "DURATION(250) DURATION(3600000) DURATION(90000) DURATION(5400000) DURATION(0) DURATION(2000) "
         "DURATION(1500) DURATION(120000) NL EOF",
         ""},
        {"suffix followed by letters", "3sx 5mins 5msec", "NUMBER(3) IDENT(sx) NUMBER(5) IDENT(mins) NUMBER(5) "
                                                         "IDENT(msec) NL EOF", ""},
        {"duration out of range", "9999999999999h", "DURATION(0) NL EOF",
         "625 duration '9999999999999h' is out of range @1:1-1:15"},
        {"string with escapes", R"("a\"b\\c\0\n\r\t")", R"(STRING("a\"b\\c\0\n\r\t") NL EOF)", ""},
        {"unknown escape", R"("a\q")", R"(STRING("a\q") NL EOF)", "603 unknown escape sequence '\\q' @1:3-1:5"},
        {"unclosed string", "\"abc", "ERROR(\"abc) EOF", "601 unclosed string literal @1:1-1:5"},
        {"backslash at end", "\"ab\\", "ERROR(\"ab\\) EOF", "601 unclosed string literal @1:1-1:5"},
        {"newline in string", "\"ab\nc", "ERROR(\"ab) IDENT(c) NL EOF", "602 newline in string literal @1:1-1:4"},
        {"escaped line feed", "\"a\\\nb\"", "STRING(\"a\\\nb\") NL EOF",
         "603 unknown escape sequence '\\\n' @1:3-2:1"},
        {"enum", "Mode::Fast", "ENUM(Mode::Fast) NL EOF", ""},
        {"enum qualifier without member", "Mode::", "ERROR(Mode::) EOF",
         "604 incomplete enum qualifier 'Mode::', expected IDENT::IDENT @1:1-1:7"},
        {"bare qualifier", "::Fast", "ERROR(::Fast) EOF",
         "604 incomplete enum qualifier '::Fast', expected IDENT::IDENT @1:1-1:7"},
        {"spaced qualifier", "Mode :: Fast", "IDENT(Mode) ERROR(::) IDENT(Fast) NL EOF",
         "604 incomplete enum qualifier '::', expected IDENT::IDENT @1:6-1:8"},
        {"double qualifier", "A::B::C", "ENUM(A::B) ERROR(::C) EOF",
         "604 incomplete enum qualifier '::C', expected IDENT::IDENT @1:5-1:8"},
        {"annotations", "@name @define @pawn_path @ui", "@name @define @pawn_path @ui EOF", ""},
        {"unknown annotation", "@foo", "ERROR(@foo) EOF", "606 unknown annotation '@foo' @1:1-1:5"},
        {"lone at", "@", "ERROR(@) EOF", "606 unknown annotation '@' @1:1-1:2"},
        {"at before cyrillic", "@\xD0\xB8\xD0\xBC\xD1\x8F", "ERROR(@) IDENT(\xD0\xB8\xD0\xBC\xD1\x8F) NL EOF",
         "606 unknown annotation '@' @1:1-1:2"},
        {"cyrillic identifier", "\xD0\xB8\xD0\xBC\xD1\x8F = 1", "IDENT(\xD0\xB8\xD0\xBC\xD1\x8F) = NUMBER(1) NL EOF",
         ""},
        {"line comment", "a // note\nb", "IDENT(a) NL IDENT(b) NL EOF",
         "607 comments are not supported in TWC \xE2\x80\x94 remove '// ...' before compiling @1:3-1:10"},
        {"block comment", "a /* x\ny */ b", "IDENT(a) NL IDENT(b) NL EOF",
         "607 comments are not supported in TWC \xE2\x80\x94 remove '/* ... */' before compiling @1:3-2:5"},
        {"unclosed block comment", "a /* x", "IDENT(a) NL EOF", "605 unclosed block comment @1:3-1:7"},
        {"form feed", "a\fb", "IDENT(a) ERROR(\f) IDENT(b) NL EOF", "600 unexpected character '\f' @1:2-1:3"},
        {"lone bang", "a ! b", "IDENT(a) ERROR(!) IDENT(b) NL EOF", "600 unexpected character '!' @1:3-1:4"},
        {"error token takes no NL", "?\nb", "ERROR(?) IDENT(b) NL EOF", "600 unexpected character '?' @1:1-1:2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new lexer for each case keeps the cases independent. Reuse of one lexer has its own
        // test below.
        TwcLexer lexer;
        // The diagnostics belong to the latest tokenize call, so this must run before they are
        // read.
        const auto tokens = lexer.tokenize(c.source, "t.twc");
        EXPECT_EQ(serialize(tokens), c.tokens);
        EXPECT_EQ(serializeDiagnostics(lexer.diagnostics()), c.diagnostics);
    }
}

// Byte offsets count from 0, lines and columns from 1, and both ends are exclusive.
std::string spanText(const stvcc::Span& s) {
    return std::to_string(s.startByte) + "-" + std::to_string(s.endByte) + "@" + std::to_string(s.startLine) + ":" +
           std::to_string(s.startCol) + "-" + std::to_string(s.endLine) + ":" + std::to_string(s.endCol);
}

TEST(TwcLexerTest, SpansCountBytesAndLines) {
    TwcLexer lexer;
    // The text mixes a CRLF, a tab and a two-byte letter. CRLF is one line break, the tab takes
    // one column, and the letter covers bytes 8 to 10 and columns 2 to 4, so columns count bytes.
    // The NL token is empty and sits at the start of the next token, 8-8 at 2:2, not at the line
    // break. DURATION(25) spans 13-17, the four bytes of 25ms.
    const auto tokens = lexer.tokenize("a = 1\r\n\t\xD0\xB1 = 25ms", "f.twc");
    std::string out;
    for (const auto& token : tokens) out += describe(token) + " " + spanText(token.span) + "; ";
    EXPECT_EQ(out,
              "IDENT(a) 0-1@1:1-1:2; = 2-3@1:3-1:4; NUMBER(1) 4-5@1:5-1:6; NL 8-8@2:2-2:2; "
              "IDENT(\xD0\xB1) 8-10@2:2-2:4; = 11-12@2:5-2:6; DURATION(25) 13-17@2:7-2:11; NL 17-17@2:11-2:11; "
              "EOF 17-17@2:11-2:11; ");
    EXPECT_EQ(tokens.front().span.file, "f.twc");
}

TEST(TwcLexerTest, ReuseResetsState) {
    TwcLexer lexer;
    // Leaves the lexer in a dirty state on purpose: an open parenthesis and an unclosed string.
    lexer.tokenize("f(\"open", "");
    EXPECT_FALSE(lexer.diagnostics().empty());
    // If the open parenthesis were remembered, the line break between x and y would be swallowed
    // and the first NL would be missing.
    EXPECT_EQ(serialize(lexer.tokenize("x\ny", "")), "IDENT(x) NL IDENT(y) NL EOF");
    // The list is replaced by each run, not extended.
    EXPECT_TRUE(lexer.diagnostics().empty());
}

TEST(TwcLexerTest, KeywordTableAndKindNames) {
    EXPECT_EQ(TwcLexer::keywordKind("while"), TokenKind::KwWhile);
    EXPECT_EQ(TwcLexer::keywordKind("While"), TokenKind::Ident);
    // Type words such as string are not reserved, so they reach the parser as ordinary
    // identifiers.
    EXPECT_EQ(TwcLexer::keywordKind("string"), TokenKind::Ident);
    EXPECT_STREQ(stvcc::twc::tokenKindName(TokenKind::Error), "ERROR");
    // A value that matches no kind gets a fallback name. This check and the next one use raw
    // numbers, so adding or moving enumerators can break them even when the lexer works.
    EXPECT_STREQ(stvcc::twc::tokenKindName(static_cast<TokenKind>(72)), "UNKNOWN");
    // This kind is separate from what the lexer emits for a semicolon in the cases above, where it
    // comes out as NL(;).
    EXPECT_STREQ(stvcc::twc::tokenKindName(static_cast<TokenKind>(64)), ";");
    EXPECT_TRUE(TwcLexer::needsNlAfter(TokenKind::RBracket));
    EXPECT_FALSE(TwcLexer::needsNlAfter(TokenKind::Comma));
    // An error token does not end a statement, so "?\nb" has no NL between the two tokens.
    EXPECT_FALSE(TwcLexer::needsNlAfter(TokenKind::Error));
}

// Arbitrary bytes never crash the lexer, and the list always ends in exactly one EOF.
TEST(TwcLexerTest, BinaryGarbageEndsInOneEof) {
    std::string garbage;
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::uint32_t state = 12345;
    for (int i = 0; i < 20000; ++i) {
        state = state * 1103515245u + 12345u;
        // Takes the top byte because the low bits of this kind of generator repeat after short
        // periods. The multiplication above is unsigned and wraps without undefined behaviour.
        garbage.push_back(static_cast<char>(state >> 24));
    }
    TwcLexer lexer;
    const auto tokens = lexer.tokenize(garbage, "");
    // back() on an empty vector is undefined, so this must stop the test.
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.back().kind, TokenKind::Eof);
    // Stops before the last token, which was checked above. Writing i + 1 avoids subtracting from
    // an unsigned size.
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) EXPECT_NE(tokens[i].kind, TokenKind::Eof);
}

}  // namespace
