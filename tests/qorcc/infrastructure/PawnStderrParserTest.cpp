// The worker's message lines as diagnostics, written as one compact text per case:
// "<severity> <code> <line or -> <message>" per diagnostic, then the estimate and recursion flag.
#include <gtest/gtest.h>

#include "qorcc/infrastructure/PawnStderrParser.h"

namespace {

using qorcc::infrastructure::parsePawnStderr;
using qorcc::infrastructure::ParsedStderr;

std::string render(const ParsedStderr& parsed) {
    std::string text;
    for (const auto& d : parsed.diagnostics) {
        text += std::string(qorcc::domain::severityText(d.severity)) + " " + d.code + " " +
                (d.line ? std::to_string(*d.line) : "-") + " " + d.message + " [" +
                std::string(qorcc::domain::sourceText(d.source)) + "]\n";
    }
    if (parsed.stackEstimated) text += "estimate " + std::to_string(parsed.estimatedStackCells) + "\n";
    if (parsed.recursion) text += "recursion\n";
    return text;
}

std::string parse(const std::string& text) {
    return render(parsePawnStderr(std::vector<std::uint8_t>(text.begin(), text.end())));
}

TEST(PawnStderrParser, Lines) {
    struct Row {
        const char* input;
        const char* expected;
    } rows[] = {
        {"Stack/heap size:      16384 bytes; estimated max. use=41 cells (164 bytes)\n", "estimate 41\n"},
        {"main.p(4) : error 017: undefined symbol x\n",
         "error PAWN_E017 4 main.p(4) : error 017: undefined symbol x [pawn]\n"},
        {"main.p(9) : warning 203: symbol is never used: a",
         "warning PAWN_W203 9 main.p(9) : warning 203: symbol is never used: a [pawn]\n"},
        {"main.p(1) : fatal error 100: cannot read from file: x.inc\n",
         "error PAWN_F100 1 main.p(1) : fatal error 100: cannot read from file: x.inc [pawn]\n"},
        {"main.p (10 -- 12) : warning 1234: long\n", "warning PAWN_W1234 12 main.p (10 -- 12) : warning 1234: long [pawn]\n"},
        {"Error 5: something\n", "error PAWN_E005 - Error 5: something [pawn]\n"},
        {"x(99999999999) : error 1: big line\n", "error PAWN_E001 - x(99999999999) : error 1: big line [pawn]\n"},
        {"2 Errors.\nHeader size: 100 bytes\nTotal requirements: 9 bytes\n", ""},
        {"Compilation aborted.\n", "note PAWN_UNKNOWN - Compilation aborted. [pawn]\n"},
        {"estimated max. use=99999999999 cells\n", ""},
        {"estimated max. use=7 cells\nestimated max. use=9 cells\n", "estimate 9\n"},
        {"Stack/heap size: 4 bytes; estimated max. use: unknown, due to recursion\n",
         "note PAWN_RECURSION - Stack/heap size: 4 bytes; estimated max. use: unknown, due to recursion [pawn]\n"
         "recursion\n"},
        {"a\n\nb", "note PAWN_UNKNOWN - a [pawn]\nnote PAWN_UNKNOWN - b [pawn]\n"},
        {"a\r\n", "note PAWN_UNKNOWN - a\r [pawn]\n"},
    };
    for (const Row& row : rows) EXPECT_EQ(parse(row.input), row.expected) << row.input;
}

// Worker output is untrusted: bytes that are no UTF-8 would make the output document fail, and a
// line of megabytes must not exhaust the matcher's stack.
TEST(PawnStderrParser, HostileOutputStaysReadable) {
    EXPECT_EQ(parse("main.p(3) : error 017: undefined symbol \xCF\xF0\xE8\n"),
              "error PAWN_E017 3 main.p(3) : error 017: undefined symbol \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD [pawn]\n");

    const std::string huge = "main.p(1) : error 001: " + std::string(4 << 20, 'y');
    const ParsedStderr parsed = parsePawnStderr(std::vector<std::uint8_t>(huge.begin(), huge.end()));
    ASSERT_EQ(parsed.diagnostics.size(), 1u);
    EXPECT_EQ(parsed.diagnostics[0].code, "PAWN_E001");
    EXPECT_EQ(parsed.diagnostics[0].message, huge.substr(0, 4096));
}

// One run adds at most 1,000 diagnostics, each quoting at most 4 KiB of its line, cut between
// characters; one more counts the rest and is as severe as the worst of them.
TEST(PawnStderrParser, BoundedDiagnostics) {
    std::string flood;
    for (int i = 0; i < 1500; ++i) flood += "noise " + std::to_string(i) + "\n";
    flood += "main.p(7) : error 017: undefined symbol late\nestimated max. use=12 cells\n";
    ParsedStderr parsed = parsePawnStderr(std::vector<std::uint8_t>(flood.begin(), flood.end()));
    ASSERT_EQ(parsed.diagnostics.size(), 1001u);
    EXPECT_EQ(parsed.diagnostics[999].message, "noise 999");
    const qorcc::domain::Diagnostic& dropped = parsed.diagnostics.back();
    EXPECT_EQ(dropped.code, "PAWN_MESSAGES_DROPPED");
    EXPECT_EQ(dropped.severity, qorcc::domain::Severity::Error);
    EXPECT_EQ(dropped.message, "501 more compiler messages dropped after the first 1000 (1 errors, 0 warnings, 500 notes)");
    // Lines past the bound are still read for the estimate.
    EXPECT_EQ(parsed.estimatedStackCells, 12u);

    // A character that would straddle the cut is left out whole; invalid bytes are replaced first.
    const std::string cyrillic = std::string(4095, 'a') + "\xD0\x96tail";
    parsed = parsePawnStderr(std::vector<std::uint8_t>(cyrillic.begin(), cyrillic.end()));
    EXPECT_EQ(parsed.diagnostics[0].message, std::string(4095, 'a'));
    const std::string foreign(3000, '\xCF');
    parsed = parsePawnStderr(std::vector<std::uint8_t>(foreign.begin(), foreign.end()));
    std::string replaced;
    for (int i = 0; i < 1365; ++i) replaced += "\xEF\xBF\xBD";
    EXPECT_EQ(parsed.diagnostics[0].message, replaced);
}

}  // namespace
