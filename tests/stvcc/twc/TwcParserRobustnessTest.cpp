// Tests of the parser on large, deeply nested, garbled and truncated texts, and of its reuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "BuiltInSchema.h"
#include "GeneratedProgram.h"
#include "ParserTestSupport.h"

namespace {

using namespace stvcc;
using namespace stvcc::twc::testing;

TEST(TwcParserRobustnessTest, RealSizedProgramParses) {
    const auto outcome = parseText(generatedProgram(400));
    ASSERT_TRUE(outcome.ok) << outcome.diagnostics.substr(0, 500);
    std::size_t chains = 0;
    for (const auto& page : outcome.program.pages) chains += page.chains.size();
    EXPECT_EQ(chains, 400u);
    EXPECT_EQ(outcome.program.pages.size(), 8u);
    EXPECT_EQ(outcome.program.vars.size(), 60u);
    ASSERT_TRUE(outcome.program.config.has_value());
    EXPECT_EQ(outcome.program.config->params.size(), 3u);
    EXPECT_EQ(outcome.diagnostics, "");

    // The same text against the device's own schema, which the test fixture imitates.
    const auto withBuiltIn = parseText(generatedProgram(400, 0), nullptr, builtInSchema());
    ASSERT_TRUE(withBuiltIn.ok) << withBuiltIn.diagnostics.substr(0, 500);
    EXPECT_EQ(withBuiltIn.diagnostics, "");
    ASSERT_EQ(withBuiltIn.program.pages.size(), 1u);
    EXPECT_EQ(withBuiltIn.program.pages[0].chains.size(), 400u);
}

// The parser frees the tokens behind it as it goes: what it reports after tens of thousands of
// tokens still points at the right place, at top level and inside a page.
TEST(TwcParserRobustnessTest, DiagnosticsFarIntoALongTextPointAtTheirToken) {
    for (const int chainsPerPage : {0, 50}) {
        std::string text = generatedProgram(300, chainsPerPage);
        const auto lines = std::count(text.begin(), text.end(), '\n');
        text += "page \"late\" {\nchain late on device_start {\n  counter1 = )\n}\n}\n";
        const auto outcome = parseText(text);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.diagnostics, "625 expected value (number, string, identifier, or enum) @" +
                                           std::to_string(lines + 3) + ":14")
            << chainsPerPage;
    }
}

// Nesting is bounded: thousands of nested blocks give one diagnostic, never a stack overflow.
TEST(TwcParserRobustnessTest, DeepNestingIsRefusedWithADiagnostic) {
    const int depth = 5000;
    std::string body;
    for (int i = 0; i < depth; ++i) body += "if a > 0 {\n";
    body += "b = 1\n";
    for (int i = 0; i < depth; ++i) body += "}\n";
    const auto nested = parseText("program \"p\"\nchain c {\n" + body + "}\nchain d {\n}\n");
    EXPECT_FALSE(nested.ok);
    EXPECT_EQ(nested.diagnostics, "664 statements are nested more than 200 levels deep @203:1");

    std::string labels;
    for (int i = 0; i < depth; ++i) labels += 'l' + std::to_string(i) + ": ";
    const auto labelled = parseText("program \"p\"\nchain c {\n" + labels + "b = 1\n}\n");
    EXPECT_FALSE(labelled.ok);
    EXPECT_EQ(labelled.diagnostics.substr(0, 60), "664 statements are nested more than 200 levels deep @3:1091");

    std::string annotations;
    for (int i = 0; i < depth; ++i) annotations += "@ui(id: \"a\") ";
    const auto annotated = parseText("program \"p\"\nchain c {\n" + annotations + "b = 1\n}\n");
    EXPECT_TRUE(annotated.ok) << annotated.diagnostics.substr(0, 200);

    std::string brackets = "program \"p\"\nchain c {\na = ";
    for (int i = 0; i < depth; ++i) brackets += "[";
    EXPECT_FALSE(parseText(brackets).ok);

    // Within the bound, nesting works.
    std::string fine;
    for (int i = 0; i < 150; ++i) fine += "while a > 0 {\n";
    fine += "break\n";
    for (int i = 0; i < 150; ++i) fine += "}\n";
    EXPECT_TRUE(parseText("program \"p\"\nchain c {\n" + fine + "}\n").ok);
}

TEST(TwcParserRobustnessTest, GarbageAndTruncatedTextGiveDiagnostics) {
    std::string garbage;
    std::uint32_t state = 99;
    for (int i = 0; i < 50000; ++i) {
        state = state * 1664525u + 1013904223u;
        garbage.push_back(static_cast<char>(state >> 24));
    }
    EXPECT_FALSE(parseText(garbage).ok);
    EXPECT_FALSE(parseText("program \"p\"\n" + garbage).ok);
    // Program text is bytes: malformed UTF-8 in names and strings is carried, not decoded.
    const auto invalidUtf8 = parseText("program \"\xFF\xFE\"\nchain \xC3 {\n\xED\xA0\x80 = \"\xC0\"\n}\n");
    ASSERT_TRUE(invalidUtf8.ok) << invalidUtf8.diagnostics;
    EXPECT_EQ(dumpChains(invalidUtf8.program), "\xC3: set(result='\xED\xA0\x80',value='\xC0')");
    EXPECT_FALSE(parseText("program \"p\"\nchain \xC3\x28 {\n}\n").ok);

    // Every prefix of a real program parses to a result without crashing or hanging.
    const std::string text = generatedProgram(2);
    for (std::size_t cut = 0; cut <= text.size(); cut += 3) {
        const auto outcome = parseText(text.substr(0, cut));
        if (cut == 0) {
            EXPECT_FALSE(outcome.ok);
        }
    }

    // Token soup built from the language's own pieces, in an order no grammar expects.
    const char* pieces[] = {"chain", "page", "{", "}", "(", ")", "[", "]", "if", "else", "while", "do", "break",
                            "continue", "scope", "x", ":", "=", "+=", "@ui", "@name", "\"s\"", "5", "-", ",", "\n",
                            "config", "param", "goto", "on", "true", "import", "const", "int", "1.5", "3s"};
    for (int round = 0; round < 200; ++round) {
        std::string soup = "program \"p\"\n";
        for (int i = 0; i < 300; ++i) {
            state = state * 1664525u + 1013904223u;
            soup += pieces[(state >> 16) % (sizeof pieces / sizeof *pieces)];
            soup += ' ';
        }
        parseText(soup);
    }
}

TEST(TwcParserRobustnessTest, ParserIsReusable) {
    twc::TwcParser parser;
    auto failed = parser.parse("program \"p\"\nint = 1\n", fixtureSchema(), nullptr, "");
    EXPECT_FALSE(failed.isOk());
    EXPECT_TRUE(parser.warnings().empty());
    auto warned = parser.parse("program \"a/b\"\n", fixtureSchema(), nullptr, "");
    ASSERT_TRUE(warned.isOk());
    EXPECT_EQ(parser.warnings().size(), 1u);
    auto clean = parser.parse("program \"ab\"\nchain c {\nwhile a > 0 {\n}\n}\n", fixtureSchema(), nullptr, "");
    ASSERT_TRUE(clean.isOk());
    EXPECT_TRUE(parser.warnings().empty());
    EXPECT_EQ(dumpChains(clean.value()), "c: if(left='a',op='GT',right=0) L:_loop_0 then{nop ->_loop_0}");
}

}  // namespace
