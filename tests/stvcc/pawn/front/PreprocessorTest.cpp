// Directives, pragmas, conditional compilation, includes and text macros, as small
// scripts compiled end to end. A row names the result code and the message text
// that must (or must not) appear.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/stvcc/pawn/front/PawnRun.h"

using pawntest::compileScript;
using pawntest::ScriptDir;

namespace {

// One script and what its compilation must give. The code is compared exactly, while the two texts
// are plain substrings looked for in the messages only, not in the log. Forbidding "error"
// therefore still lets warnings through.
struct Case {
    const char* name;
    std::string source;
    int code;
    std::string present;                                // "" = nothing required
    std::string absent;                                 // "" = nothing forbidden
    std::vector<std::pair<std::string, std::string>> files = {};
    std::vector<std::string> options = {};
};

// Compiles each row in a fresh folder, so files of one row cannot satisfy an include of another.
// Failures do not stop the loop, which is why every check prints the row's name.
void runCases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        ScriptDir dir;
        // Written before the compilation, into the folder that compileScript also passes as the
        // include folder. Names may contain subfolders, which are created on the way; an empty
        // "sub/x" serves only to make "sub" exist.
        for (const auto& [name, text] : c.files) dir.write(name, text);
        // The row's options come after the fixed ones, so "-d1" or "-d2" overrides the default
        // "-d0".
        auto r = compileScript(dir, c.source, c.options);
        EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.errors << r.log;
        if (!c.present.empty()) {
            EXPECT_NE(r.errors.find(c.present), std::string::npos) << c.name << "\n" << r.errors;
        }
        // The test for emptiness is needed here: an empty string is found at position 0 of any
        // text, so without it each row that forbids nothing would fail.
        if (!c.absent.empty()) {
            EXPECT_EQ(r.errors.find(c.absent), std::string::npos) << c.name << "\n" << r.errors;
        }
    }
}

// The smallest program. It takes exactly one line and ends it, so a directive appended to it
// starts on a line of its own.
const std::string kMain = "main(){}\n";

std::string repeat(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

TEST(PawnPreprocessor, ConditionalCompilation) {
    runCases({
        {"true branch", "#if 1\n" + kMain + "#else\n#error wrong\n#endif\n", 0, "", "error"},
        {"false branch", "#if 0\n#error wrong\n#else\n" + kMain + "#endif\n", 0, "", "error"},
        {"nested", "#if 1\n#if 0\n#error a\n#elseif 2 > 1\n" + kMain + "#else\n#error b\n#endif\n#endif\n", 0, "", "error"},
        {"elseif after a true branch", "#if 1\n" + kMain + "#elseif 1\n#error c\n#endif\n", 0, "", "error"},
        {"inner if in false section is not evaluated", "#if 0\n#if (((\n#endif\n#endif\n" + kMain, 0, "", "error"},
        {"ifdef macro", "#define FOO\n#ifdef FOO\n" + kMain + "#endif\n", 0, "", "error"},
        {"ifndef constant", "const K = 1;\n#ifndef K\n#error d\n#endif\n" + kMain, 0, "", "error"},
        {"defined function", "f(){}\n#if defined f\n" + kMain + "#endif\n", 0, "", "error 13"},
        {"second else", "#if 0\n#else\n#else\n#endif\n" + kMain, 1, "(3) : error 60: ", ""},
        {"elseif after else", "#if 0\n#else\n#elseif 1\n#endif\n" + kMain, 1, "(3) : error 61: ", ""},
        {"else in a skipped level does not count", "#if 0\n#if 1\n#else\n#endif\n#else\n#endif\n" + kMain, 0, "", "error"},
        {"endif without if", "#endif\n" + kMain, 1, "(1) : error 26: ", ""},
        {"unterminated if", "#if 1\n" + kMain, 1, "error 1: expected \"#endif\", found \"-end of file-\"", ""},
        {"33 levels", repeat("#if 1\n", 33) + kMain, 1, "fatal error 102: the Conditional compilation stack is full", ""},
        {"32 levels", repeat("#if 1\n", 32) + kMain + repeat("#endif\n", 32), 0, "", "error"},
        {"ifdef without name", "#ifdef 3\n#endif\n" + kMain, 1, "error 76: ", ""},
        // A condition that fails inside an index is skipped to the end of its line only.
        {"bad index stays on its line", "const K = 1;\n#if 0 && K[1\n#error read\n#endif\n" + kMain, 1, "(2) : error 28: ",
         "(3) : "},
    });
}

TEST(PawnPreprocessor, Directives) {
    runCases({
        {"error", "#error stop\n" + kMain, 1, "(1) : fatal error 111: user error: stop", ""},
        {"warning", "#warning careful\n" + kMain, 0, "(1) : warning 220: careful", ""},
        {"assert holds", "#assert 2 > 1\n" + kMain, 0, "", "error"},
        {"assert fails with checks", "#assert 1 > 2\n" + kMain, 1, "fatal error 110: assertion failed: 1 > 2", "",
         {}, {"-d1"}},
        {"unknown directive", "#frobnicate\n" + kMain, 1, "(1) : error 31: directive \"#frobnicate\"", ""},
        {"line", "#line 41\n" + std::string("main(){ x; }\n"), 1, "(42) : error 17: ", ""},
        {"file", "#file \"other.p\"\nmain(){ x; }\n", 1, "other.p (2) : error 17: ", ""},
        {"undef unknown", "#undef nothing\n" + kMain, 1, "(1) : error 17: \"nothing\"", ""},
        {"undef constant", "const Q = 1;\n#undef Q\n#if defined Q\n#error still\n#endif\n" + kMain, 0, "", "error"},
        {"text after directive", "#if 1 2\n#endif\n" + kMain, 1, "error 38: ", ""},
        {"endinput", kMain + "#endinput\nthis is not parsed\n", 0, "", "error"},
        {"continuation joins lines", "const A = 1 +\\\n 2;\n#if A != 3\n#error join\n#endif\n" + kMain, 0, "", "error"},
        {"comment after continuation", "const A = 1 \\\n// gone\n;\n" + kMain, 1, "error 49: ", ""},
        {"nested comment", "/* a /* b */\n" + kMain, 0, "warning 216: ", ""},
        {"unterminated comment", kMain + "/* open\n", 1, "expected \"*/\", found \"-end of file-\"", ""},
    });
}

// An unused function f, which draws warning 203, shows whether a warning setting is in force.
// After push, disable and pop the warning has to appear again, since pop restores the state saved
// by push. In the ctrlchar row '^n' must become a line feed, which is 10.
TEST(PawnPreprocessor, Pragmas) {
    runCases({
        {"semicolon required", "#pragma semicolon 1\nmain(){ return 1 }\n", 1, "error 1: expected \";\"", ""},
        {"semicolon optional", "main(){\n  return 1\n}\n", 0, "", "error"},
        {"unknown pragma", "#pragma nonsense\n" + kMain, 0, "warning 207: ", ""},
        {"warning disable", "#pragma warning disable 203\nf(){}\n" + kMain, 0, "", "warning 203"},
        {"warning push pop", "#pragma warning push\n#pragma warning disable 203\n#pragma warning pop\nf(){}\n" + kMain,
         0, "warning 203: \"f\" is never used", ""},
        {"pop without push", "#pragma warning pop\n" + kMain, 1, "error 97: ", ""},
        {"push without pop", "#pragma warning push\n" + kMain, 1, "error 96: ", ""},
        {"rational precision 10", "#pragma rational Fixed(10)\n" + kMain, 1, "error 68: ", ""},
        {"rational twice differently", "#pragma rational Fixed(3)\n#pragma rational Fixed(2)\n" + kMain, 1,
         "error 69: ", ""},
        {"unused marks a symbol", "f(){}\n#pragma unused f\n" + kMain, 0, "", "warning 203"},
        {"unused unknown name", "#pragma unused nobody\n" + kMain, 1, "error 17: ", ""},
        {"codepage bare names only", "#pragma codepage \"../etc/passwd\"\n" + kMain, 1, "fatal error 108: ", ""},
        {"dynamic sets the stack", "#pragma dynamic 33\n" + kMain, 0, "", "error"},
        {"ctrlchar", "#pragma ctrlchar '^'\nconst C = '^n';\n#if C != 10\n#error esc\n#endif\n" + kMain, 0, "",
         "error"},
    });
}

// A file that must not be read holds an #error, so choosing it would fail the row. This shows that
// an exact name is tried before ".inc" is added, and that a second file with the same last name is
// skipped with warning 239. In "nested folders" the name "two" is found beside a/one.inc, although
// only the top folder is an include folder.
TEST(PawnPreprocessor, Includes) {
    const std::string lib = "const LibValue = 7;\n";
    runCases({
        {"quoted include", "#include \"lib\"\n#if LibValue != 7\n#error v\n#endif\n" + kMain, 0, "", "error",
         {{"lib.inc", lib}}},
        {"angle brackets use include folders", "#include <lib>\n" + kMain, 0, "", "error", {{"lib.inc", lib}}},
        {"unchanged name first", "#include \"lib\"\n" + kMain, 0, "", "error",
         {{"lib", lib}, {"lib.inc", "#error wrong file\n"}}},
        {"once guard", "#include \"lib\"\n#include \"lib\"\n" + kMain, 0, "", "error", {{"lib.inc", lib}}},
        {"same file by another path", "#include \"lib\"\n#include \"sub/../lib\"\n" + kMain, 0, "", "error",
         {{"lib.inc", lib}, {"sub/x", ""}}},
        {"same last name, other file", "#include \"lib\"\n#include \"sub/lib\"\n" + kMain, 0, "warning 239: ", "",
         {{"lib.inc", lib}, {"sub/lib.inc", "#error not included\n"}}},
        {"tryinclude missing", "#tryinclude \"nothere\"\n" + kMain, 0, "", "error"},
        {"include missing", "#include <nothere>\n" + kMain, 1, "fatal error 100: cannot read from file: \"nothere\"",
         ""},
        {"unclosed name", "#include \"lib\n" + kMain, 1, "error 37: ", "", {{"lib.inc", lib}}},
        {"text after name", "#include \"lib\" x\n" + kMain, 1, "error 38: ", "", {{"lib.inc", lib}}},
        {"nested folders", "#include \"a/one\"\n" + kMain, 0, "", "error",
         {{"a/one.inc", "#include \"two\"\n"}, {"a/two.inc", lib}}},
        {"unbalanced if in include is not reported", "#include \"lib\"\n" + kMain, 0, "", "error",
         {{"lib.inc", "#if 1\n"}}},
        {"same file under another guard", "#include \"lib\"\n#include \"lib.inc\"\n" + kMain, 0,
         "warning 240: ", "", {{"lib.inc", "#pragma unused\n"}}},
        {"same file by a path through other folders", "#include \"lib\"\n#include \"sub/./../lib.inc\"\n" + kMain, 0,
         "warning 240: ", "", {{"lib.inc", "#pragma unused\n"}, {"sub/x", ""}}},
    });
}

// A chain of ten thousand files, each including the next, is read to its end
// without the include bookkeeping growing quadratically.
TEST(PawnPreprocessor, DeepIncludeChain) {
    // Each file stays open while the one it includes is read, so the chain needs about as many
    // descriptors as it has levels. The soft limit may be raised up to the hard limit without
    // special rights, and it stays raised for the rest of the process.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
#if defined(__SANITIZE_ADDRESS__)
    const rlim_t wanted = 2000;  // each open file costs the sanitizer's allocator dearly
#else
    const rlim_t wanted = 10000;
#endif
    // Leaves 64 descriptors for everything else the process has open. With a limit of 4096 the
    // chain is 4032 deep; with a large limit the wanted depth applies.
    const int depth = static_cast<int>(std::min<rlim_t>(wanted, files.rlim_cur - 64));
    ScriptDir dir;
    // File i includes file i + 1, so the last pass names f<depth>, which is written separately
    // below and ends the chain.
    for (int i = 0; i < depth; ++i)
        dir.write("f" + std::to_string(i) + ".inc", "#include \"f" + std::to_string(i + 1) + "\"\n");
    dir.write("f" + std::to_string(depth) + ".inc", "const Bottom = 1;\n");
    // Bottom is defined only in the innermost file, so the condition holds only if the whole chain
    // was read and control came back to the script.
    auto r = compileScript(dir, "#include \"f0\"\n#if Bottom != 1\n#error bottom\n#endif\n" + kMain);
    // Cut short because a failure deep in the chain could print a very long message text.
    EXPECT_EQ(r.code, 0) << r.errors.substr(0, 2000);
}

// Most results are checked by the compiler itself: a constant is built from the macro and an #if
// compares it, as in sq(2+1), which expands to ((2+1)*(2+1)) and gives 9. In second((1,2),3) the
// comma inside the parentheses does not separate arguments, so %2 is 3. Macros that reproduce
// themselves or grow have to end in error 75 instead of looping.
TEST(PawnMacros, Substitution) {
    runCases({
        {"simple", "#define MAX 10\nconst A = MAX+1;\n#if A != 11\n#error a\n#endif\n" + kMain, 0, "", "error"},
        {"not inside a longer name", "#define MAX 10\nmain(){ MAXIMUM; }\n", 1, "error 17: \"MAXIMUM\"", ""},
        {"parameters", "#define sq(%1) ((%1)*(%1))\nconst A = sq(2+1);\n#if A != 9\n#error b\n#endif\n" + kMain, 0,
         "", "error"},
        {"two parameters", "#define add(%1,%2) (%1+%2)\nconst A = add(2, 3);\n#if A != 5\n#error t\n#endif\n" + kMain,
         0, "", "error"},
        {"group as one argument", "#define second(%1,%2) %2\nconst A = second((1,2),3);\n#if A != 3\n#error g\n#endif\n" + kMain,
         0, "", "error"},
        {"rescanned replacement", "#define ONE 1\n#define TWO (ONE+ONE)\nconst A = TWO;\n#if A != 2\n#error c\n#endif\n" + kMain,
         0, "", "error"},
        {"defined operand kept", "#define M 1\n#if defined M\n" + kMain + "#endif\n", 0, "", "error"},
        {"character literal untouched", "#define Y 5\nconst A = 'Y';\n#if A != 89\n#error y\n#endif\n" + kMain, 0, "",
         "error"},
        {"redefined differently", "#define Z 1\n#define Z 2\n" + kMain, 0, "warning 201: \"Z\"", ""},
        {"redefined identically", "#define Z 1\n#define Z 1\n" + kMain, 0, "", "warning 201"},
        {"bracketed over lines", "#define B [\n 1 +\n 2 ]\nconst A = B;\n#if A != 3\n#error d\n#endif\n" + kMain, 0,
         "", "error"},
        {"unclosed bracket", kMain + "#define B [ 1\n", 1, "expected \"]\"", ""},
        {"text after bracket", "#define B [1] x\n" + kMain, 1, "error 38: ", ""},
        {"bad pattern", "#define 1X 2\n" + kMain, 1, "error 74: ", ""},
        {"parameter not captured", "#define P(%1) %2\nconst A = P(1);\n" + kMain, 1, "warning 236: ", ""},
        {"self-reproducing macro ends", "#define L L\nmain(){ L; }\n", 1, "error 75: ", ""},
        {"growing macro ends", "#define G G+G\nmain(){ G; }\n", 1, "error 75: ", ""},
        {"undef macro", "#define U 1\n#undef U\n#ifdef U\n#error e\n#endif\n" + kMain, 0, "", "error"},
    });
}

// Definitions are passed without a dash, and "y=" with no value defines y as 0. The cell limits
// are those of 32-bit cells. "-w203-" switches the warning off, while a plain "-w203" toggles it,
// so giving it twice leaves it on.
TEST(PawnDriverOptions, ConstantDefinitionsAndDebugLevels) {
    runCases({
        {"sym=val", "#if x != 7 || y != 0\n#error defs\n#endif\n" + kMain, 0, "", "error", {}, {"x=7", "y="}},
        {"debug constant", "#if debug != 2\n#error dbg\n#endif\n" + kMain, 0, "", "error", {}, {"-d2"}},
        {"cell constants", "#if cellmax != 2147483647 || cellmin != -2147483648 || ucharmax != 16777215\n#error c\n#endif\n" + kMain,
         0, "", "error"},
        {"disabled warning", "f(){}\n" + kMain, 0, "", "warning 203", {}, {"-w203-"}},
        {"toggled twice", "f(){}\n" + kMain, 0, "warning 203", "", {}, {"-w203", "-w203"}},
    });
}

}  // namespace

// Documentation comments are blanked from the source like any comment, and their
// text is collected piece by piece for the report.
TEST(PawnPreprocessor, DocumentationCommentsAreCollected) {
    struct Row {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> pieces;
    };
    // 60 words of five characters each, 300 in all with the final space.
    const std::string words = repeat("word ", 60);
    const std::vector<Row> rows = {
        {"block", {"/**\n", " * Says hello\n", " *   twice.\n", " */\n"}, {"Says hello", "twice."}},
        {"block on one line", {"/** Short. */ x\n"}, {"Short."}},
        {"plain block is no documentation", {"/* not this */\n", "/**/\n"}, {}},
        {"consecutive lines", {"/// one\n", "///   two  \n"}, {"one", "two"}},
        {"line after code", {"f(); /// after\n"}, {"after"}},
        {"two slashes only", {"// plain\n", "////not\n"}, {}},
        {"string holding a marker", {"s = \"/** x */\";\n"}, {}},
    };
    for (const auto& row : rows) {
        // This test calls stripcom directly instead of going through runCompiler, so it has to
        // clear the state left by earlier rows and tests itself.
        delete_docstringtable();
        icomment = 0;
        curfunc = nullptr;
        for (const auto& text : row.lines) {
            // stripcom blanks comments in place, so it works on a copy and the row stays
            // unchanged.
            std::string line = text;
            stripcom(reinterpret_cast<unsigned char*>(line.data()));
            EXPECT_EQ(line.find("///"), std::string::npos) << row.name;
        }
        std::vector<std::string> pieces;
        // get_docstring returns null past the last piece, which ends the loop.
        for (int i = 0; const char* piece = get_docstring(i); ++i) pieces.emplace_back(piece);
        EXPECT_EQ(pieces, row.pieces) << row.name;
        // icomment carries an open block comment from one line to the next. Each row closes what
        // it opens, so it has to be back at 0.
        EXPECT_EQ(icomment, 0) << row.name;
    }

    // Long text is split at white space once a piece passes 100 characters.
    delete_docstringtable();
    std::string line = "/** " + words + "*/\n";
    stripcom(reinterpret_cast<unsigned char*>(line.data()));
    std::string joined;
    for (int i = 0; const char* piece = get_docstring(i); ++i) {
        std::string text = piece;
        EXPECT_LE(text.size(), 139u);
        EXPECT_NE(text.back(), ' ');
        // Pieces are split at a space that neither of them keeps, so putting one space between
        // them must restore the text.
        joined += (joined.empty() ? "" : " ") + text;
    }
    // The joined text lacks the final space that words ends with.
    EXPECT_EQ(joined + " ", words);
    // At least three pieces are needed: two of at most 139 characters hold 278, less than the 299
    // of the text.
    EXPECT_NE(get_docstring(2), nullptr);
    delete_docstringtable();
}

// The text a line becomes after substitution, for macros put straight into the table.
TEST(PawnMacros, SubstitutedText) {
    // A pattern ending in a semicolon also matches at the end of a line while semicolons are
    // optional, so "stop" becomes "halt()"; with needsemicolon set to 1 the same line stays as it
    // is. The terminator itself is kept, which is why "stop ;" gives "halt();".
    struct Row {
        std::vector<std::pair<std::string, std::string>> macros;  // pattern, substitution
        std::string line;
        std::string expected;
        int needsemicolon = 0;
    };
    // Replacement is purely textual: TWO*TWO becomes 1+1*1+1 with no brackets added. A parameter
    // inside quotes is left alone, whereas #%1 puts the argument in quotes.
    const std::vector<Row> rows = {
        {{{"MAX", "10"}}, "MAX+1", "10+1"},
        {{{"MAX", "10"}}, "MAXIMUM MAX_ MAX", "MAXIMUM MAX_ 10"},
        {{{"sq(%1)", "((%1)*(%1))"}}, "sq(a+1)", "((a+1)*(a+1))"},
        {{{"sq(%1)", "((%1)*(%1))"}}, "sq(f(x, y))", "((f(x, y))*(f(x, y)))"},
        {{{"f(%1)", "[%1]"}}, "f(\")\")", "[\")\"]"},
        {{{"S(%1)", "#%1"}}, "S(abc)", "\"abc\""},
        {{{"Q(%1)", "\"%1\" %1"}}, "Q(x)", "\"%1\" x"},
        {{{"add(%1,%2)", "%1+%2"}}, "add(1,2)", "1+2"},
        {{{"MAX", "10"}, {"M", "1"}}, "\"MAX\" 'M' MAX", "\"MAX\" 'M' 10"},
        {{{"MAX", "10"}}, "defined MAX + defined (MAX)", "defined MAX + defined (MAX)"},
        {{{"ONE", "1"}, {"TWO", "ONE+ONE"}}, "TWO*TWO", "1+1*1+1"},
        {{{"stop;", "halt()"}}, "stop\n", "halt()\n"},
        {{{"stop;", "halt()"}}, "stop ;", "halt();"},
        {{{"stop;", "halt()"}}, "stop x", "stop x"},
        {{{"stop;", "halt()"}}, "stop\n", "stop\n", 1},
        {{{"P(%1)", "%2"}}, "P(1)", "%2"},
        // Deep rescans in place are fine while the line shrinks.
        {{{"D(%1)", "%1"}}, repeat("D(", 300) + "x" + repeat(")", 300), "x"},
    };
    for (const auto& row : rows) {
        // Macros of the previous row would otherwise still apply to this line.
        delete_substtable();
        sc_needsemicolon = row.needsemicolon;
        for (const auto& [pattern, substitution] : row.macros) {
            // Length of the name that opens the pattern, which insert_subst expects as its last
            // argument: 2 for "sq(%1)", 4 for "stop;", and the whole length for "MAX".
            int prefixlen = 0;
            while (alphanum(static_cast<unsigned char>(pattern[prefixlen]))) ++prefixlen;
            insert_subst(pattern.c_str(), substitution.c_str(), prefixlen);
        }
        // Sized to the compiler's line limit because the text is replaced in place and may grow.
        // The zero fill also ends the string, since the copy below adds no terminator.
        std::vector<unsigned char> line(sLINEMAX + 1, 0);
        std::copy(row.line.begin(), row.line.end(), line.begin());
        substallpatterns(line.data());
        EXPECT_EQ(std::string(reinterpret_cast<char*>(line.data())), row.expected) << row.line;
    }
    // Both the flag and the macro table are global, so they are put back for the tests that
    // follow.
    sc_needsemicolon = 0;
    delete_substtable();
}
