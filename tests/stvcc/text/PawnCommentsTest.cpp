// Comment removal from Pawn source text: strings, both comment kinds, unclosed ones, line feeds kept.
#include "stvcc/text/PawnComments.h"

#include <gtest/gtest.h>

namespace stvcc::text {
namespace {

// Runs each source text through the block, line and combined removers and compares whole results.
// Block comments leave their line feeds behind, and line comments stop before theirs. Markers
// inside literals or inside the other kind of comment do not count. A line feed ends an unclosed
// string unless a backslash precedes it.
TEST(PawnComments, RemovesCommentsAndKeepsLines) {
    struct Case {
        const char* input;
        const char* withoutBlock;
        const char* withoutLine;
    };
    const Case cases[] = {
        {"a/*x\ny*/b", "a\nb", "a/*x\ny*/b"},
        {"a // note\nb", "a // note\nb", "a \nb"},
        {"s = \"//\"; // c", "s = \"//\"; // c", "s = \"//\"; "},
        {"s = \"/*\" /* c */", "s = \"/*\" ", "s = \"/*\" /* c */"},
        {"// a /* b\nc */ d", "// a /* b\nc */ d", "\nc */ d"},
        {"/* a // b */ c", " c", "/* a // b */ c"},
        {"x = \"a\\\"/*\" y", "x = \"a\\\"/*\" y", "x = \"a\\\"/*\" y"},
        {"\"open\n/* c */", "\"open\n", "\"open\n/* c */"},
        {"a /* never closed\n\n", "a \n\n", "a /* never closed\n\n"},
        {"c = '\"'; /* x */", "c = '\"'; /* x */", "c = '\"'; /* x */"},
        {"", "", ""},
        {"tail \\", "tail \\", "tail \\"},
        {"a/*x*//b\n/", "a/b\n/", "a/*x*//b\n/"},
        {"s = \"\\\n/* c */\"", "s = \"\\\n/* c */\"", "s = \"\\\n/* c */\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(removeBlockComments(c.input), c.withoutBlock) << c.input;
        EXPECT_EQ(removeLineComments(c.input), c.withoutLine) << c.input;
        // The combined remover must act as block removal followed by line removal. Starting from
        // the expected column keeps this check independent of removeBlockComments.
        EXPECT_EQ(removeComments(c.input),
                  removeLineComments(c.withoutBlock))
            << c.input;
    }
}

}  // namespace
}  // namespace stvcc::text
