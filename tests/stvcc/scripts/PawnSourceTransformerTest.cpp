#include <gtest/gtest.h>

#include "stvcc/adapters/PawnSourceTransformer.h"

namespace stvcc::adapters {
namespace {

TEST(PawnSourceTransformer, RemovesOneKindOfCommentAndKeepsLines) {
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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PawnSourceTransformer::removeBlockComments(c.input), c.withoutBlock) << c.input;
        EXPECT_EQ(PawnSourceTransformer::removeLineComments(c.input), c.withoutLine) << c.input;
    }
}

}  // namespace
}  // namespace stvcc::adapters
