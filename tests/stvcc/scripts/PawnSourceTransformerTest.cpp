// Preparing Pawn source for the compiler: code page, include names, variables, line counts.
#include <gtest/gtest.h>

#include "stvcc/scripts/PawnSourceTransformer.h"
#include "tests/stvcc/scripts/ScriptFixtures.h"

namespace stvcc::adapters {
namespace {

TEST(PawnSourceTransformer, EncodesForTheCompilerExceptTheLinesThatNameFiles) {
    // "Привет" in UTF-8 and in Windows-1251.
    const std::string hello = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    // Six letters take twelve bytes in UTF-8 and six here, so the encoding changes the length of a
    // line but not the number of lines.
    const std::string hello1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
    EXPECT_EQ(PawnSourceTransformer::encodeForCompiler("x = \"" + hello + "\";\n"), "x = \"" + hello1251 + "\";\n");
    // The directive is recognised after leading spaces, with a space behind the "#", and on a last
    // line without a newline. Converting such a line would change the name's bytes, and the file
    // on disk would no longer match it.
    for (const std::string& line : {"#include \"" + hello + ".inc\"\n", "  # tryinclude <" + hello + ">\n",
                                   "#file \"" + hello + "\""}) {
        EXPECT_EQ(PawnSourceTransformer::encodeForCompiler(line), line);
    }
    // The directive must match as a whole word: "#includes" merely begins like one, so its line is
    // encoded as ordinary text.
    EXPECT_EQ(PawnSourceTransformer::encodeForCompiler("#includes " + hello + "\n"), "#includes " + hello1251 + "\n");
    EXPECT_EQ(PawnSourceTransformer::encodeForCompiler(""), "");
}

TEST(PawnSourceTransformer, IncludeNamesGetSlashes) {
    // Backslashes change only inside a closed #include name. Either closing sign ends a name, even
    // if it does not pair with the opening one, and two directives on one line are both handled.
    // Ordinary strings, #tryinclude names, a backslash after the closing quote and a name that
    // never closes stay as they are.
    const std::pair<std::string, std::string> cases[] = {
        {"#include \"a\\b.inc\"\n", "#include \"a/b.inc\"\n"},
        {"  #  include <a\\b\\c>", "  #  include <a/b/c>"},
        {"#include <a\\b\"", "#include <a/b\""},
        {"x = \"a\\b\";\n#tryinclude \"a\\b\"\n", "x = \"a\\b\";\n#tryinclude \"a\\b\"\n"},
        {"#include \"a\\1\"#include \"b\\2\"\n#include \"\"\\", "#include \"a/1\"#include \"b/2\"\n#include \"\"\\"},
        {"#include \"a\\b", "#include \"a\\b"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(PawnSourceTransformer::normalizeBackslashesInIncludes(input), expected) << input;
    }
}

TEST(PawnSourceTransformer, LongAndDegenerateTextsAreScannedOnce) {
    // Many line starts inside one run of white space, and an include name that never closes: each
    // would cost a scan to the end of the text per line if the scanner backtracked.
    const std::string blank(200000, '\n');
    EXPECT_EQ(PawnSourceTransformer::normalizeBackslashesInIncludes(blank), blank);
    std::string open;
    // No closing sign occurs anywhere in the text, so each of the 20000 names stays open and its
    // backslash must survive.
    for (int i = 0; i < 20000; ++i) open += "#include <a\\b\n";
    EXPECT_EQ(PawnSourceTransformer::normalizeBackslashesInIncludes(open), open);
}

TEST(PawnSourceTransformer, TransformsOneIncludedFile) {
    VariableIndexMap map;
    map.globals["speed"] = 0xC001;
    const PawnSourceTransformer transformer(PawnSourceTransformOptions{{}, true}, map);
    // The block comment spans a line break, so dropping it carelessly would move the code below it
    // up by one line and shift the compiler's line numbers.
    const std::string source = "/* a\nb */ GetVar(speed); // SetVar(speed, 1)\n#include \"x\\y\"\n";
    EXPECT_EQ(transformer.transform(source, "/w/lib.inc"), "\n GetVar(0xC001); \n#include \"x/y\"\n");
    // Without a file path the include name is left untouched, backslash included, while comments
    // and variables are handled as before.
    EXPECT_EQ(transformer.transform(source, ""), "\n GetVar(0xC001); \n#include \"x\\y\"\n");
    const PawnSourceTransformer keeping(PawnSourceTransformOptions{{}, false}, map);
    // With comments kept, a variable name inside one is still not replaced, since it is not code.
    EXPECT_EQ(keeping.transform("GetVar(speed) // GetVar(speed)", ""), "GetVar(0xC001) // GetVar(speed)");
}

TEST(PawnSourceTransformer, FindsIncludesBesideTheFileThenAlongThePaths) {
    scripts_test::ScratchDir dir;
    dir.write("base/a.inc", "");
    dir.write("first/b.inc", "");
    dir.write("second/b.inc", "");
    dir.write("second/c.inc", "");
    // The list order matters: "b.inc" exists in both folders, and the one in "first" has to win.
    const PawnSourceTransformer transformer(PawnSourceTransformOptions{{dir / "first", dir / "second"}, true}, {});
    const std::string base = dir / "base";
    // Results are canonical paths, so the expected prefix must be too; a temporary folder reached
    // through a symbolic link would otherwise compare unequal.
    const std::string real = std::filesystem::canonical(dir.path()).string();
    EXPECT_EQ(transformer.findIncludeFile("a.inc", base), real + "/base/a.inc");
    // Backslashes count as separators here, and the ".." is resolved against the base folder, so
    // the result holds neither.
    EXPECT_EQ(transformer.findIncludeFile("..\\second\\c.inc", base), real + "/second/c.inc");
    EXPECT_EQ(transformer.findIncludeFile("b.inc", base), real + "/first/b.inc");
    // An empty string is the answer for a file found nowhere.
    EXPECT_EQ(transformer.findIncludeFile("missing.inc", base), "");
    // A name that is found becomes an absolute path in quotes, even if it was written in angle
    // brackets. One that is not found stays as written, which leaves the error to the compiler.
    EXPECT_EQ(transformer.normalizeIncludes("#include <c.inc>\n#include \"none.inc\"\n", base),
              "#include \"" + real + "/second/c.inc\"\n#include \"none.inc\"\n");
}

}  // namespace
}  // namespace stvcc::adapters
