// Scripts that once compiled without a word and then computed the wrong thing: each runs at
// every optimisation and debug level and must print the same right answer.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/stvcc/pawn/run/ScriptRun.h"

namespace {

using pawnrun::Build;

void expectEverywhere(const std::string& source, const std::string& expected, const std::vector<Build>& builds,
                      const std::map<std::string, std::string>& files = {}) {
    for (const Build& build : builds)
        EXPECT_EQ(pawnrun::runScript(source, build, files).text(), expected) << build.name() << "\n" << source;
}

// A packed character at the constant index 0 is the first character, read or written; the
// same holds for a variable index 0 and for a field of packed characters.
TEST(MiscompileTest, PackedCharacterAtConstantIndexZero) {
    expectEverywhere(R"(main() {
    new s{4} = "Abc";
    printc(s{0});
    s{0} = 'B';
    prints(s);
    new i = 0;
    printc(s{i});
    s{i} = 'C';
    printc(s{0});
})",
                     "A\nBbc\nB\nC\n", pawnrun::everyBuild());
    for (const char* cells : {"-C16", "-C64"})
        expectEverywhere("main() { new s{} = \"Xyz\"; printc(s{0}); printc(s{2}); }", "X\nz\n",
                         pawnrun::standardBuilds({cells}));
}

// Pre and post increment and decrement of a packed character change that character only and
// give the new and the old value.
TEST(MiscompileTest, IncrementAndDecrementOfPackedCharacter) {
    expectEverywhere(R"(main() {
    new s{4} = "abc";
    new i = 1;
    s{i}++;
    printi(s{i});
    printi(++s{i});
    printi(s{i}--);
    printi(--s{i});
    s{0}++;
    --s{2};
    prints(s);
    new t{8} = "wxyz";
    new j = 5;
    t{j}++;
    printi(t{j});
    prints(t);
})",
                     "99\n100\n100\n98\nbbb\n1\nwxyz\n", pawnrun::everyBuild());
}

// The increment keeps ALT: a character incremented inside a larger expression leaves the
// other operand alone.
TEST(MiscompileTest, IncrementOfPackedCharacterInsideAnExpression) {
    expectEverywhere(R"(main() {
    new s{4} = "abc";
    new i = 2, k = 1000;
    printi(k + s{i}++);
    printi(k - ++s{i});
    printi(s{i});
})",
                     "1099\n899\n101\n", pawnrun::everyBuild());
}

// Arrays of strings: every row where the indirection table says, with a declared and an open
// last dimension, unpacked and packed, in two and three dimensions, global and local.
TEST(MiscompileTest, ArraysOfStrings) {
    expectEverywhere(R"(new g[][] = [''one'', ''three'', ''''];
new h[3]{} = ["ab", "cdefgh", "i"];
main() {
    new u[2][4] = [''ab'', ''cd''];
    prints(u[1]);
    prints(u[0]);
    new p[][] = [''one'', ''three''];
    prints(p[1]);
    prints(p[0]);
    printi(sizeof u[]);
    prints(g[1]);
    prints(g[2]);
    prints(g[0]);
    prints(h[1]);
    prints(h[2]);
    new t[2][2][] = [[''a'', ''bc''], [''def'', ''g'']];
    prints(t[1][0]);
    prints(t[0][1]);
    prints(t[1][1]);
    new n[][] = [[1, 2, 3], [4, 5, 6]];
    printi(n[1][2]);
    new r[][] = [[1], [2, 3], [4, 5, 6]];
    printi(r[2][1]);
    printi(r[1][0]);
})",
                     "cd\nab\nthree\none\n4\nthree\n\none\ncdefgh\ni\ndef\nbc\ng\n6\n5\n2\n",
                     pawnrun::standardBuilds());
}

// The same look-ahead in an array indexed by fields: a string for a field of several cells
// fills that field and the next value the next field.
TEST(MiscompileTest, StringsInNamedFields) {
    expectEverywhere(R"(new first[.name[4], .id] = [''ab'', 7];
new last[.id, .name[4]] = [8, ''cd''];
new packed[.label{8}, .count] = ["abcde", 9];
main() {
    prints(first.name);
    printi(first.id);
    prints(last.name);
    printi(last.id);
    prints(packed.label);
    printi(packed.count);
    new local[.name[4], .id] = [''ef'', 10];
    prints(local.name);
    printi(local.id);
})",
                     "ab\n7\ncd\n8\nabcde\n9\nef\n10\n", pawnrun::standardBuilds());
}

// Text in a UTF-8 main file reads like the same text in an included file: characters as code
// points, packed strings as their bytes; a byte-order mark is skipped.
TEST(MiscompileTest, Utf8MainFile) {
    const std::string text = "f() {\n"
                             "    printi('\xc3\xa9');\n"
                             "    new u[] = ''\xc3\xa9\xe2\x82\xac'';\n"
                             "    printi(u[1]);\n"
                             "    prints(u);\n"
                             "    new s{} = \"\xc3\xa9\";\n"
                             "    printi(s{0});\n"
                             "    printi(s{1});\n"
                             "}\n";
    const std::string expected = "233\n8364\n\xc3\xa9\xe2\x82\xac\n195\n169\n";
    expectEverywhere("#include \"text.inc\"\nmain() { f(); }\n", expected, pawnrun::standardBuilds(),
                     {{"text.inc", text}});
    expectEverywhere(text + "main() { f(); }\n", expected, pawnrun::standardBuilds());
    expectEverywhere("\xef\xbb\xbf" + text + "main() { f(); }\n", expected, pawnrun::standardBuilds());
}

// A byte-order mark promises UTF-8; a main file that breaks the promise is reported.
TEST(MiscompileTest, ByteOrderMarkBeforeTextThatIsNotUtf8) {
    pawnrun::ScriptResult result = pawnrun::runScript("\xef\xbb\xbfmain() { printi('\xe9'); }\n", {{"-O3", "-d0"}});
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.messages.find("error 77"), std::string::npos) << result.messages;
}

// A file that is not UTF-8 keeps its bytes: no decoding of a lone high byte.
TEST(MiscompileTest, MainFileThatIsNotUtf8KeepsItsBytes) {
    expectEverywhere("main() { printi('\xe9'); }\n", "233\n", pawnrun::standardBuilds());
}

// Copying a row of a three-dimensional array into a two-dimensional one walks the sub-arrays
// by the cell size of the build.
TEST(MiscompileTest, CopyOfSubArrayAtEveryCellSize) {
    const std::string source = R"(main() {
    new t[2][3][2] = [[[1, 2], [3, 4], [5, 6]], [[7, 8], [9, 10], [11, 12]]];
    new m[3][2];
    m = t[1];
    printi(m[0][0]);
    printi(m[1][1]);
    printi(m[2][1]);
    m[1][0] = 99;
    printi(t[1][1][0]);
})";
    for (const char* cells : {"-C16", "-C32", "-C64"})
        expectEverywhere(source, "7\n10\n12\n9\n", pawnrun::everyBuild({cells}));
}

}  // namespace
