// Tests of reading the compiler core's message lines into diagnostics.
#include <gtest/gtest.h>

#include "stvcc/scripts/PawnErrorParser.h"

namespace stvcc::adapters {
namespace {

// A diagnostic as one line: severity, code, message and span.
std::string describe(const std::optional<Diagnostic>& diagnostic) {
    // An absent diagnostic gets a word of its own, so a rejected line can sit in the same table as
    // the accepted ones.
    if (!diagnostic) return "none";
    std::string text = std::string(severityText(diagnostic->severity)) + " " +
                       std::to_string(codeNumber(diagnostic->code)) + " [" + diagnostic->message + "]";
    // Spans are appended one by one, so a diagnostic with no span or with two would not match an
    // expected text that holds one.
    for (const Span& span : diagnostic->spans) {
        text += " " + span.file + ":" + std::to_string(span.startLine) + "-" + std::to_string(span.endLine) + ":" +
                std::to_string(span.startCol) + "-" + std::to_string(span.endCol);
    }
    return text;
}

TEST(PawnErrorParser, ReadsBothLineFormsAndMapsNumbers) {
    // The pairs fix the number mapping and its edges: error 33 still gives 403 while 34 falls back
    // to 400, error 103 gives 401, and warning 239 gives 1005 while warning 200 gives 400 and
    // stays a warning. "(3 -- 5)" fills the start and end line, "(7)" sets both to 7, and the
    // column is 1 throughout. A file name may hold spaces and parentheses, but not be empty.
    const std::pair<std::string, std::string> cases[] = {
        {"t.p (3 -- 5) : warning 239: x", "warning 1005 [Script 's': x] t.p:3-5:1-1"},
        {"t.p (7) : error 17: undefined symbol \"a\"", "error 403 [Script 's': undefined symbol \"a\"] t.p:7-7:1-1"},
        {"t.p (1) : fatal error 103: insufficient memory", "error 401 [Script 's': insufficient memory] t.p:1-1:1-1"},
        {"t.p (1) : fatal error 100: cannot read from file", "error 400 [Script 's': cannot read from file] t.p:1-1:1-1"},
        {"t.p (2) : error 0: odd", "error 400 [Script 's': odd] t.p:2-2:1-1"},
        {"t.p (2) : warning 200: long", "warning 400 [Script 's': long] t.p:2-2:1-1"},
        {"t.p (2) : error 33: a", "error 403 [Script 's': a] t.p:2-2:1-1"},
        {"t.p (2) : error 34: a", "error 400 [Script 's': a] t.p:2-2:1-1"},
        {"dir/my file.p  (12)  :  error   10:   spaced", "error 403 [Script 's': spaced] dir/my file.p:12-12:1-1"},
        {"a (b) (3) : error 1: x", "error 403 [Script 's': x] a (b):3-3:1-1"},
        {"t.p (4) : error 1: message with (9) : error 2: inside",
         "error 403 [Script 's': message with (9) : error 2: inside] t.p:4-4:1-1"},
        // A name whose numbers no int holds reads on to the next parenthesis rather than failing the run.
        {"x (99999999999) : error 1: y (3) : error 2: z", "error 403 [Script 's': z] x (99999999999) : error 1: y:3-3:1-1"},
        {"(3) : error 1: no file", "none"},
        {"t.p (3) : note 1: not a kind", "none"},
        {"t.p (3): error 1:", "error 403 [Script 's': ] t.p:3-3:1-1"},
        {"t.p (3) : error 1: cr\r", "none"},
        {"Compilation aborted.", "none"},
        {"", "none"},
    };
    const PawnErrorParser parser;
    for (const auto& [line, expected] : cases) {
        // The input line is printed on failure because the expected text alone does not show which
        // form broke.
        EXPECT_EQ(describe(parser.parseLine(line, "s")), expected) << line;
    }
    // With an empty script name the message loses its "Script '...': " prefix altogether.
    EXPECT_EQ(describe(parser.parseLine("t.p (1) : error 1: x", "")), "error 403 [x] t.p:1-1:1-1");
}

TEST(PawnErrorParser, ParsesEveryMessageLineOfAText) {
    const PawnErrorParser parser;
    // The header, the blank line and the closing line match no message form and are skipped
    // without ending the scan.
    EXPECT_EQ(parser.parse("header\nt.p (7) : error 17: a\n\nCompilation aborted.", "s").size(), 1u);
    EXPECT_TRUE(parser.parse("Header size: 64 bytes\n", "s").empty());
    const auto two = parser.parse("a.p (1) : error 1: x\nb.p (2 -- 3) : warning 204: y", "");
    ASSERT_EQ(two.size(), 2u);
    // Diagnostics keep the order of the lines they came from.
    EXPECT_EQ(two[1].spans[0].file, "b.p");
}

}  // namespace
}  // namespace stvcc::adapters
