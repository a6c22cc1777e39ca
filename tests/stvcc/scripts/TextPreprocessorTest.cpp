// Script text preprocessing: comments removed as the transformer removes them, includes pasted.
#include <gtest/gtest.h>

#include "stvcc/scripts/TextPreprocessor.h"
#include "stvcc/text/PawnComments.h"
#include "tests/stvcc/scripts/ScriptFixtures.h"

namespace stvcc::adapters {
namespace {

using scripts_test::ScratchDir;

// Checks comment removal against the text library's functions on the same inputs, and include
// pasting against exact expected text. Include files are written to a scratch directory. The
// preprocessor is built with a list of directories to search, while the script's own directory is
// passed with each call.
TEST(TextPreprocessor, RemovesCommentsLikeTheTransformer) {
    const TextPreprocessor preprocessor({});
    for (const std::string text : {"a/*x\ny*/b // c\n", "s = \"/*\"; // \"x\n", "/* open"}) {
        EXPECT_EQ(preprocessor.removeBlockComments(text), text::removeBlockComments(text));
        EXPECT_EQ(preprocessor.removeLineComments(text), text::removeLineComments(text));
    }
}

TEST(TextPreprocessor, PastesIncludedFilesWithoutTheirComments) {
    ScratchDir dir;
    dir.write("base/one.inc", "one(); // first\n#include \"sub/two.inc\"\n");
    dir.write("base/sub/two.inc", "/* second */two();\n");
    dir.write("paths/three.inc", "three();");
    const TextPreprocessor preprocessor({dir / "paths"});
    const std::string text =
        "#include \"one.inc\"\n"
        "#include <three.inc>   \n\n"
        "#include <missing.inc>\n"
        "#include <three.inc> x = 1;\n"
        "main() {}\n";
    // A pasted file takes the place of its include line and of the line feed before it.
    EXPECT_EQ(preprocessor.process(text, dir / "base"),
              "one(); two();\n"
              "three();\n"
              "#include <missing.inc>\n"
              "#include <three.inc> x = 1;\n"
              "main() {}\n");
}

TEST(TextPreprocessor, AFileThatIncludesItselfKeepsItsIncludeLine) {
    ScratchDir dir;
    dir.write("a.inc", "a();\n#include \"b.inc\"\n");
    dir.write("b.inc", "b();\n#include \"a.inc\"\n");
    const TextPreprocessor preprocessor({});
    // The include of a.inc inside b.inc stays as text because a.inc is already being pasted;
    // without that stop the two would paste each other forever.
    EXPECT_EQ(preprocessor.resolveIncludes("#include \"a.inc\"\n", dir.path().string()),
              "a();b();\n#include \"a.inc\"\n");
    // A file that does not exist reads as empty text.
    EXPECT_EQ(TextPreprocessor::readFile(dir / "none"), "");
}

}  // namespace
}  // namespace stvcc::adapters
