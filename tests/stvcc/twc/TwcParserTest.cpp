// Tests of the parser: header, declarations, imports, operands, statements, missing tokens, step spans.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParserTestSupport.h"

namespace {

using namespace stvcc;
using namespace stvcc::twc::testing;

// One row of a table test: the source is parsed and the outcome is compared as text, so a row
// needs no hand-built syntax tree. Rows that expect an error leave the dump empty, because the
// dump is compared only when the parse succeeds.
struct ParseCase {
    const char* name;
    std::string source;
    std::string dump;         // chains, or declarations where the test says so
    // Entries are joined by " | ". Each holds a code, the message and "@line:column", and a "w"
    // before the code marks a warning. An empty string therefore asserts that nothing was
    // reported.
    std::string diagnostics;  // errors and warnings in order
};

std::string chainSource(const std::string& body) { return "program \"p\"\nchain c {\n" + body + "\n}\n"; }

// Output is grouped by kind, with variables first, then constants, then scripts. A test that mixes
// kinds cannot read their source order from this text.
std::string dumpDecls(const ast::Program& program) {
    std::string out;
    auto add = [&](const std::string& item) { out += (out.empty() ? "" : "; ") + item; };
    for (const auto& v : program.vars) {
        // The declared type and the value are printed separately, so a mismatch stays visible:
        // "int c = 1.5" gives "int c=1.5f", an int declaration that still holds a float. A
        // variable without an initializer prints "?".
        add(std::string(ast::varTypeText(v.type)) + " " + v.name + "=" + (v.init ? dumpValue(*v.init) : "?") +
            (v.sourceName ? " as '" + *v.sourceName + "'" : ""));
    }
    for (const auto& c : program.consts) {
        add("const " + std::string(ast::varTypeText(c.type)) + " " + c.name + "=" + dumpValue(c.value) +
            (c.sourceName ? " as '" + *c.sourceName + "'" : ""));
    }
    // The path and the source name appear only when they are set, so an inline script prints just
    // its name and code, while an imported one also shows " from '...'".
    for (const auto& s : program.scripts) {
        add("script " + s.name + "='" + s.code + "'" + (s.filePath ? " from '" + *s.filePath + "'" : "") +
            (s.sourceName ? " as '" + *s.sourceName + "'" : ""));
    }
    return out;
}

// Shared by the tests whose rows describe chains. It uses EXPECT rather than ASSERT, so one bad
// row does not hide the rows after it, and the trace names the row in the failure message.
void runChainCases(const std::vector<ParseCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = parseText(c.source);
        EXPECT_EQ(outcome.diagnostics, c.diagnostics);
        // Diagnostics are compared for every row, but the program left behind by a failed parse is
        // not pinned down.
        if (outcome.ok) {
            EXPECT_EQ(dumpChains(outcome.program), c.dump);
        }
    }
}

TEST(TwcParserTest, HeaderAndTopLevel) {
    // A missing token does not consume the one found in its place. For "program p" the name at 1:9
    // is reported first as a missing string and then again as a stray token at top level. The two
    // misplaced annotations differ in position: @ui is reported at the token that follows it
    // (3:1), @name at the annotation itself (2:1). Invalid name characters are listed once each,
    // so "a/b:c/" yields '/:', and they only cause a warning.
    const std::vector<ParseCase> cases = {
        {"empty text", "", "", "621 expected 'program' declaration at start of file @1:1"},
        {"header only", "program \"Demo 1\"\n", "", ""},
        {"name with allowed characters", "program \"a-b.c_d 9\"", "", ""},
        {"name with slash and colon", "program \"a/b:c/\"", "",
         "w639 program name contains invalid characters: '/:'. Only letters, digits, spaces, underscores, "
         "hyphens and dots are allowed. @1:9"},
        {"declaration on the header line", "program \"p\" int x = 1", "",
         "629 expected newline after program declaration @1:13"},
        {"identifier as name", "program p\n", "",
         "622 expected string literal after 'program' @1:9 | 628 unexpected token 'IDENT' at top level @1:9"},
        {"top-level assignment", "program \"p\"\nx = 5\n", "",
         "628 unexpected token 'IDENT' at top level @2:1 | 628 unexpected token '=' at top level @2:3"},
        {"@define", "program \"p\"\n@define\n", "", "628 unexpected token '@define' at top level @2:1"},
        {"@ui before page", "program \"p\"\n@ui(id: \"a\")\npage \"P\" {\n}\n", "",
         "628 expected 'chain' after @ui annotation at top level @3:1"},
        {"@name before chain", "program \"p\"\n@name(\"X\")\nchain c {\n}\n", "",
         "628 @name must precede a const, variable, script or import declaration @2:1"},
        {"lexical error alone fails", "program \"p\"\n// note\n", "",
         "607 comments are not supported in TWC \xE2\x80\x94 remove '// ...' before compiling @2:1"},
    };
    runChainCases(cases);
    EXPECT_EQ(parseText("program \"Demo\"").program.name, "Demo");
    // The source states no version, so the 2 is what the parser's result carries without being
    // told.
    EXPECT_EQ(parseText("program \"Demo\"").program.version, 2);
}

TEST(TwcParserTest, Declarations) {
    // The range rules depend on base and sign. An unsigned hex literal may fill all 32 bits, so
    // 0xFFFFFFFF (4294967295) wraps to -1, while decimal 2147483648 is rejected. A leading minus
    // is counted before the range check: -2147483648 and -0x80000000 pass, but -0x80000001 is one
    // too low. In 0x1E the E is a hex digit, giving 16 + 14 = 30, not an exponent. A malformed
    // number gets its 608 and no second report from the declaration that reads it.
    const std::vector<ParseCase> cases = {
        {"variables", "program \"p\"\nint a = 5\nfloat b = 2\nint c = 1.5\nint d = 0x1E\nstring s = \"hi\\tthere\"",
         "int a=5; float b=2f; int c=1.5f; int d=30; string s='hi\tthere'", ""},
        {"negative literals", "program \"p\"\nint a = -0x80000000\nfloat z = -0.0\nconst k = -2.5",
         "int a=-2147483648; float z=-0f; const float k=-2.5f", ""},
        {"cell wraps", "program \"p\"\nint a = 0xFFFFFFFF", "int a=-1", ""},
        {"decimal literals around nine and ten digits",
         "program \"p\"\nint a = 999999999\nint b = -999999999\nint c = 2147483647\nint d = -2147483648\nint e = 007",
         "int a=999999999; int b=-999999999; int c=2147483647; int d=-2147483648; int e=7", ""},
        {"integer out of range", "program \"p\"\nint a = 2147483648\nint b = -0x80000001", "",
         "625 integer literal '2147483648' is out of range @2:9 | "
         "625 integer literal '-0x80000001' is out of range @3:10"},
        {"float out of range", "program \"p\"\nfloat f = 1e39", "", "625 float literal '1e39' is out of range @2:11"},
        {"malformed numbers are reported once", "program \"p\"\nint a = 0x\nfloat f = 1e\n", "",
         "608 malformed number '0x': digits must follow the prefix @2:9 | "
         "608 malformed number '1e': digits must follow the exponent @3:11"},
        {"constants", "program \"p\"\nconst s = \"x\"\nconst i = 3\nconst f = 2.5",
         "const string s='x'; const int i=3; const float f=2.5f", ""},
        {"const from identifier", "program \"p\"\nconst c = other", "",
         "625 expected literal value after '=' in const declaration @2:11 | 628 unexpected token 'IDENT' at top level @2:11"},
        {"string from number", "program \"p\"\nstring s = 5", "",
         "663 expected string literal for string variable 's' @2:12"},
        {"int from string", "program \"p\"\nint i = \"5\"", "",
         "663 cannot initialize int variable 'i' with a string literal @2:9"},
        {"missing name", "program \"p\"\nint = 5\nint b = 1", "",
         "623 expected identifier after type keyword @2:5"},
        {"missing equals", "program \"p\"\nint a 5", "", "624 expected '=' after variable name 'a' @2:7"},
        {"minus without number", "program \"p\"\nint a = -x", "", "625 expected numeric literal after '-' @2:10 | 628 unexpected token 'IDENT' at top level @2:10"},
        {"no initializer", "program \"p\"\nint a = x", "",
         "625 expected numeric literal for variable initializer @2:9 | 628 unexpected token 'IDENT' at top level @2:9"},
        {"inline script", "program \"p\"\nscript s = \"main() {}\"", "script s='main() {}'", ""},
        {"script without source", "program \"p\"\nscript s = 5", "", "622 expected quoted script source @2:12"},
        {"source names", "program \"p\"\n@name(\"Counter A\")\nint a = 1\n@name(\"K\") const k = 2",
         "int a=1 as 'Counter A'; const int k=2 as 'K'", ""},
        {"@name without parentheses", "program \"p\"\n@name \"X\"\nint a = 1", "",
         "620 expected '(' after @name, got 'STRING' @2:7 | 620 expected ')' after @name string, got 'NL' @3:1"},
    };
    // This loop repeats runChainCases with dumpDecls in place of dumpChains, since these sources
    // declare things and contain no chains.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = parseText(c.source);
        EXPECT_EQ(outcome.diagnostics, c.diagnostics);
        if (outcome.ok) {
            EXPECT_EQ(dumpDecls(outcome.program), c.dump);
        }
    }
}

// Follows an import from its path to the finished script: where the name comes from, what an
// unreadable file does, and which token the span points at.
TEST(TwcParserTest, ImportsReadThroughTheFileReader) {
    MemoryFileReader reader;
    reader.files["dir/tools.p"] = "tools code";
    // The key holds a single backslash. The import in the source below needs four in C++, which
    // makes two in the program text and one after the parser has resolved its own escape.
    reader.files["lib\\b.c.p"] = "bc";
    const auto outcome = parseText(
        "program \"p\"\nimport \"dir/tools.p\"\nimport \"dir/tools.p\" as util\nimport \"lib\\\\b.c.p\"\n"
        "@name(\"Orig\")\nimport \"missing.p\"\nimport \"dir/\"\n",
        &reader);
    // Two of the imports cannot be read, yet the parse still counts as successful because those
    // reports are warnings. The assertion also guards the indexing into the scripts further down.
    ASSERT_TRUE(outcome.ok);
    // Without "as", the script is named after the last path component, cut at either kind of
    // slash, with only the final extension removed: "lib\b.c.p" becomes "b.c", and "dir/" leaves
    // an empty name. An unreadable file still yields a script, with empty code and its path kept.
    EXPECT_EQ(dumpDecls(outcome.program),
              "script tools='tools code' from 'dir/tools.p'; script util='tools code' from 'dir/tools.p'; "
              "script b.c='bc' from 'lib\\b.c.p'; script missing='' from 'missing.p' as 'Orig'; "
              "script ='' from 'dir/'");
    EXPECT_EQ(outcome.diagnostics,
              "w626 could not read import 'missing.p': Cannot open file: missing.p @6:1 | "
              "w626 could not read import 'dir/': Cannot open file: dir/ @7:1");
    // Every import reads its file again.
    EXPECT_EQ(reader.reads, (std::vector<std::string>{"dir/tools.p", "dir/tools.p", "lib\\b.c.p", "missing.p", "dir/"}));

    const auto spanOf = [](const ast::ScriptDecl& s) { return std::to_string(s.span->startLine) + ":" + std::to_string(s.span->startCol); };
    // The span marks the token that supplies the name. Here that is the path string in column 8,
    // right after "import ".
    EXPECT_EQ(spanOf(outcome.program.scripts[0]), "2:8");
    // With "as", the alias supplies the name: the quoted path fills columns 8 to 20 and "as"
    // columns 22 and 23, so "util" starts in column 25.
    EXPECT_EQ(spanOf(outcome.program.scripts[1]), "3:25");

    // The reader is optional. Without one an import still parses and keeps its path, but the code
    // stays empty.
    const auto withoutReader = parseText("program \"p\"\nimport \"a.p\"\n");
    ASSERT_TRUE(withoutReader.ok);
    EXPECT_EQ(dumpDecls(withoutReader.program), "script a='' from 'a.p'");
    EXPECT_EQ(parseText("program \"p\"\nimport \"a.p\" as 5\n").diagnostics, "623 expected identifier after 'as' @2:17");
}

TEST(TwcParserTest, Operands) {
    // Durations become whole milliseconds in a 32-bit value: 500ms is 500, while 600h is 600 *
    // 3600 * 1000 = 2160000000, above the limit of 2147483647. An enum operand keeps only its
    // member, so Color::Red becomes 'Red'. Names and numbers in a list turn into references, shown
    // with "$", and a trailing comma is accepted, but a string is refused. Error 633 points at the
    // token where the comparison operator should be: the brace in "if x {" and the closing
    // parenthesis in "if (x) {", both in column 6.
    const std::vector<ParseCase> cases = {
        {"numbers and durations",
         chainSource("a = -5\nb = -2.5\nc = -0.0\nd = 0x10\ne = 1e3\nf = 500ms\ng = Color::Red\nh = \"s\""),
         "c: set(result='a',value=-5); set(result='b',value=-2.5f); set(result='c',value=-0f); "
         "set(result='d',value=16); set(result='e',value=1000f); set(result='f',value=500); "
         "set(result='g',value='Red'); set(result='h',value='s')",
         ""},
        {"minus before a name", chainSource("a = -x"), "", "625 expected number after '-' @3:6"},
        {"duration beyond 32 bits", chainSource("a = 600h"), "", "625 duration of 2160000000 ms is out of range @3:5"},
        {"mandatory and string local constants", chainSource("a = ANY_TEXT\nb = PHONE_NUMBER\nc = IN_0_OFF"),
         "c: set(result='a',value=@ANY_TEXT); set(result='b',value=#PHONE_NUMBER); set(result='c',value='IN_0_OFF')",
         ""},
        {"reference lists", chainSource("a = [x, 5, y,]\nb = []"),
         "c: set(result='a',value=[$x,$5,$y]); set(result='b',value=[])", ""},
        {"list without comma", chainSource("a = [x \"s\"]"), "",
         "620 expected ']' after array items, got 'STRING' @3:8 | 628 unexpected token 'STRING' in statement position @3:8"},
        {"string in list", chainSource("a = [x, \"s\"]"), "",
         "625 expected identifier or number in array literal @3:9 | 620 expected ']' after array items, got 'STRING' @3:9 | "
         "628 unexpected token 'STRING' in statement position @3:9"},
        {"keyword operands", chainSource("a = true\nb = null"), "",
         "625 expected value (number, string, identifier, or enum) @3:5 | "
         "625 expected value (number, string, identifier, or enum) @4:5"},
        {"conditions", chainSource("if x >= 10 {\n}\nif (a != b) {\n}"),
         "c: if(left='x',op='GE',right=10) then{}; if(left='a',op='NE',right='b') then{}", ""},
        // No line break ends a statement while a parenthesis is open.
        {"missing closing bracket", chainSource("if (a != b\n{\n}"), "", "620 expected ')' after condition, got '{' @4:1"},
        {"name alone as condition", chainSource("if x {\n}"), "",
         "633 condition requires comparison: 'left op right' (e.g. 'x > 0', 'count == 5') @3:6"},
        {"bracketed name alone", chainSource("if (x) {\n}"), "",
         "633 condition requires comparison: 'left op right' (e.g. 'x > 0', 'count == 5') @3:6"},
    };
    // The cases after this table need top-level declarations or a closer look at one call, so they
    // are written out separately.
    runChainCases(cases);

    // A declared variable becomes a global reference only for a ref parameter taking globals and constants.
    const auto refs = parseText("program \"p\"\nint counter = 0\nchain c {\nplayAudioFile(counter)\nset(counter, counter)\n"
                                "if counter > 0 {\n}\n}\n");
    ASSERT_TRUE(refs.ok) << refs.diagnostics;
    // The same name is passed in each place, but only the file parameter of playAudioFile turns it
    // into "$counter". In set() and in the condition it stays a plain name.
    EXPECT_EQ(dumpChains(refs.program),
              "c: playAudioFile(file=$counter); set(result='counter',value='counter'); "
              "if(left='counter',op='GT',right=0) then{}");
    // A constant with the variable's name takes away the global reference: the argument is then
    // the plain name 'counter', and the duplicate name does not make the parse fail.
    const auto shadowed = parseText("program \"p\"\nint counter = 0\nconst counter = 1\nchain c {\nplayAudioFile(counter)\n}\n");
    ASSERT_TRUE(shadowed.ok);
    EXPECT_EQ(dumpChains(shadowed.program), "c: playAudioFile(file='counter')");

    // For this parameter the brackets hold a tuple of scalars instead of references. The first
    // call is accepted, so the only report comes from the second. It sits in column 21, the outer
    // closing bracket, because the inner list in columns 18 to 20 is read before it is refused.
    const auto tuple = parseText(chainSource("parse_can(1, [1, \"a\", x, 2.5])\nparse_can(1, [1, [a]])"));
    EXPECT_EQ(tuple.diagnostics, "625 expected scalar in tuple array @4:21");
    // The accepted call is parsed again by itself, since the faulty one beside it fails the whole
    // program and leaves no result to compare.
    const auto goodTuple = parseText(chainSource("parse_can(1, [1, \"a\", x, 2.5])"));
    ASSERT_TRUE(goodTuple.ok);
    // Names inside a tuple become strings, so x prints as 'x' and not as "$x". Parameters are
    // printed in alphabetical order, which puts "fields" before "low" although low was passed
    // first.
    EXPECT_EQ(dumpChains(goodTuple.program), "c: parse_can(fields=(1,'a','x',2.5f),low=1)");
}

// Covers how statements are lowered to steps. Assignments with an operator become math steps, a
// goto becomes a jump on a neighbouring step where possible, and block calls have their arguments
// matched to parameter names.
TEST(TwcParserTest, Statements) {
    // A branch holding nothing but a goto is reduced to a label target ("then->out"); with a
    // second statement it stays a list and the goto becomes a nop that jumps. A goto after a plain
    // step is folded into that step, but after an if, or after another goto, it needs a nop of its
    // own. "else if" is an if nested in the else list. Extra positional arguments of a variadic
    // block are gathered into text such as '[x,y]', whereas a named args list keeps its
    // references. For run_event the seventh positional argument goes to args, so the channel can
    // only be given by name.
    const std::vector<ParseCase> cases = {
        {"assignments", chainSource("count = 5\ncount = count + 1\nf = a && b\ncount += 2\nx <<= 1"),
         "c: set(result='count',value=5); math(left='count',op='ADD',result='count',right=1); "
         "math(left='a',op='LAND',result='f',right='b'); math(left='count',op='ADD',result='count',right=2); "
         "math(left='x',op='SHL',result='x',right=1)",
         ""},
        {"compound with two operands", chainSource("count += 2 * 3"), "",
         "632 compound assignment expects single operand on the right side @3:7"},
        {"second operator left over", chainSource("a = b + c + d"), "",
         "628 unexpected token '+' in statement position @3:11"},
        {"goto, finish and return", chainSource("goto done\nfinish\nreturn"), "c: nop ->done; return; return", ""},
        {"goto without label", chainSource("goto 5"), "",
         "623 expected label name after 'goto' @3:6 | 628 unexpected token 'NUMBER' in statement position @3:6"},
        {"goto branch collapses", chainSource("if a > 1 {\ngoto out\n}\nout: save_point"),
         "c: if(left='a',op='GT',right=1) then->out; save_point L:out", ""},
        {"two-step branch stays", chainSource("if a > 1 {\ngoto out\nb = 1\n} else {\nb = 2\n}\nout: save_point"),
         "c: if(left='a',op='GT',right=1) then{nop ->out; set(result='b',value=1)} else{set(result='b',value=2)}; "
         "save_point L:out",
         ""},
        {"else on the next line", chainSource("if a > 1 {\n}\nelse {\nb = 2\n}"),
         "c: if(left='a',op='GT',right=1) then{} else{set(result='b',value=2)}", ""},
        {"else if", chainSource("if a > 1 {\nb = 1\n} else if a > 0 {\nb = 2\n} else {\nb = 3\n}\nc = 4"),
         "c: if(left='a',op='GT',right=1) then{set(result='b',value=1)} else{if(left='a',op='GT',right=0) "
         "then{set(result='b',value=2)} else{set(result='b',value=3)}}; set(result='c',value=4)",
         ""},
        {"elif", chainSource("elif a > 1 {\n}"), "",
         "630 did you mean 'else if'? TWC uses 'else if', not 'elif' @3:1 | "
         "628 expected '=', '+=', '(', or ':' after identifier 'a' @3:6 | "
         "628 unexpected token '>' in statement position @3:8 | 628 unexpected token '}' at top level @5:1"},
        {"else without if", chainSource("else {\n}"), "", "628 unexpected token 'else' in statement position @3:1 | 628 unexpected token '}' at top level @5:1"},
        {"wait_until with timeout", chainSource("wait_until x == 1, 5s {\n} else {\ngoto t\n}"),
         "c: wait_until(left='x',op='EQ',right=1,timeout=5000) then{} else->t", ""},
        {"brace on the next line", chainSource("if a > 1\n{\n}"), "",
         "620 expected '{' before block body, got 'NL' @4:1 | 628 unexpected token '{' in statement position @4:1"},
        {"positional calls", chainSource("delay(5s)\nsms(\"+1\", \"hi\", x, y)\ndiag(\"m\", 1.5)\ndiag(\"m\")"),
         "c: delay(duration=5000); sms(args='[x,y]',message='hi',phone='+1'); diag(args='[1.500000]',message='m'); "
         "diag(message='m')",
         ""},
        {"named variadic keeps its value", chainSource("diag(message: \"m\", args: [a, b])"),
         "c: diag(args=[$a,$b],message='m')", ""},
        {"run_event skips the channel slot",
         chainSource("run_event(\"g\", \"p\", \"e\", EXTERNAL, PUBLISH_SUBSCRIBE, 30s, a)\n"
                     "run_event(\"g\", \"p\", \"e\", EXTERNAL, PUBLISH_SUBSCRIBE, 30s, channel: WIFI_GPRS)"),
         "c: run_event(args='[a]',delivery='PUBLISH_SUBSCRIBE',eventName='e',group='g',project='p',"
         "scope='EXTERNAL',ttl=30000); run_event(channel='WIFI_GPRS',delivery='PUBLISH_SUBSCRIBE',eventName='e',"
         "group='g',project='p',scope='EXTERNAL',ttl=30000)",
         ""},
        {"too many positional", chainSource("set(a, 1, 2)"), "",
         "637 too many positional arguments for 'set()': expected at most 2 @3:11"},
        {"positional after named", chainSource("set(value: 1, a)"), "",
         "636 positional argument after named argument in 'set()' @3:15"},
        {"named given twice", chainSource("set(a, 1, value: 2)"), "",
         "640 parameter 'value' is given twice in 'set()' @3:11"},
        {"generic call", chainSource("setOutput(output: 1, value: 0)\nfoo(a: 1)"),
         "c: setOutput(output=1,value=0); foo(a=1)", "w635 unknown block 'foo' @4:1"},
        {"generic call with positional", chainSource("setOutput(1)"), "",
         "623 expected parameter name in call to 'setOutput' @3:11 | "
         "620 expected ')' after call arguments, got 'NUMBER' @3:11 | "
         "628 unexpected token 'NUMBER' in statement position @3:11"},
        {"generic branches are not collapsed", chainSource("foo(a: 1) {\ngoto x\n}\nx: save_point"),
         "c: foo(a=1) then{nop ->x}; save_point L:x", "w635 unknown block 'foo' @3:1"},
        {"bare block names", chainSource("save_point\nsomething"), "c: save_point; something", ""},
        {"bare block needing arguments", chainSource("diag\ndelay 5"), "",
         "638 expected 'diag(...)' \xE2\x80\x94 parentheses are required @3:1 | "
         "638 expected 'delay(...)' \xE2\x80\x94 parentheses are required @4:1"},
        {"name followed by name", chainSource("foo bar"), "",
         "628 expected '=', '+=', '(', or ':' after identifier 'foo' @3:1"},
        {"labels", chainSource("start:\ncount = 1"), "c: set(result='count',value=1) L:start", ""},
        {"label before brace", chainSource("if a > 1 {\nend:\n}"), "",
         "628 label 'end' must be followed by a statement @4:1"},
        {"placements", chainSource("@ui(id: \"n1\", x: -10.5, y: 20)\ncount = 1\n@ui(id: \"lost\")"),
         "c: set(result='count',value=1) ui(n1,-10.500000,20.000000)", ""},
        {"coordinate out of range", chainSource("@ui(x: 1e999)\ncount = 1"), "",
         "625 coordinate '1e999' is out of range @3:8"},
        {"two statements on one line", chainSource("a = 1 b = 2"), "c: set(result='a',value=1); set(result='b',value=2)",
         ""},
        {"step merges a trailing goto", chainSource("a = 1\ngoto done\ndone: save_point"),
         "c: set(result='a',value=1) ->done; save_point L:done", ""},
        {"gotos that stay", chainSource("if a > 1 {\n}\ngoto x\ngoto y\ngoto z\nx: y: z: save_point"),
         "c: if(left='a',op='GT',right=1) then{}; nop ->x; nop ->y; nop ->z; nop L:x; nop L:y; save_point L:z", ""},
        // A step holds one label: a label before a statement that takes its own marks a step of its own.
        {"two labels on one statement", chainSource("first:\nsecond: count = 1"),
         "c: nop L:first; set(result='count',value=1) L:second", ""},
        {"a label before a region", chainSource("outer: scope s {\ncount = 1\n}"),
         "c: nop L:outer; set(result='count',value=1)", ""},
    };
    runChainCases(cases);
}

// Every "expected X <context>" report names the kind it wanted, the context and the kind it found,
// and reading goes on as if the token had been there.
TEST(TwcParserTest, MissingTokensAndTheirContexts) {
    const std::vector<ParseCase> cases = {
        {"@name without a string", "program \"p\"\n@name(5)\nint a = 1", "",
         "622 expected original declaration name in @name @2:7"},
        {"const without equals", "program \"p\"\nconst k 5", "", "624 expected '=' after const name 'k' @2:9"},
        {"script without equals", "program \"p\"\nscript s \"x\"", "", "624 expected '=' after script name @2:10"},
        {"page block on the next line", "program \"p\"\npage \"P\"\nchain a {\n}\n", "",
         "620 expected '{' after page name, got 'NL' @3:1 | 620 expected '}' at end of page block, got 'EOF' @5:1"},
        {"chain body on the next line", "program \"p\"\nchain a\n}\n", "",
         "620 expected '{' after chain name, got 'NL' @3:1"},
        {"unclosed blocks", "program \"p\"\nchain c {\nif a > 1 {\nb = 1\n", "",
         "620 expected '}' after block body, got 'EOF' @5:1 | 620 expected '}' at end of chain block, got 'EOF' @5:1"},
        {"trigger argument without colon", "program \"p\"\nchain a on whatever(k 1) {\n}", "",
         "620 expected ':' after trigger parameter name, got 'NUMBER' @2:23"},
        {"generic argument without colon", chainSource("setOutput(output 1)"), "",
         "620 expected ':' after parameter name 'output', got 'NUMBER' @3:18"},
        {"tuple without comma", chainSource("parse_can(1, [1 2])"), "",
         "620 expected ']' after tuple array, got 'NUMBER' @3:17 | "
         "620 expected ')' after call arguments, got 'NUMBER' @3:17 | "
         "628 unexpected token 'NUMBER' in statement position @3:17"},
        // The open parenthesis keeps every later line break from ending a statement.
        {"endless loop without closing parenthesis", chainSource("while (true {\n}"), "",
         "620 expected ')' after 'true', got '{' @3:13"},
    };
    runChainCases(cases);
}

// Jumps and labels that are merged into a step must keep their own source positions, because they
// no longer have a step that could carry them.
TEST(TwcParserTest, StepSpans) {
    // The body's first line is indented by two spaces, so a statement span has to start in column
    // 3 instead of at the beginning of the line.
    const auto outcome = parseText(chainSource("  count = 1\nif a > 1 {\ngoto out\n}\nout: b = 2\ngoto out"));
    ASSERT_TRUE(outcome.ok) << outcome.diagnostics;
    const auto& steps = outcome.program.pages[0].chains[0].steps;
    // Five statements leave three steps: the goto in the branch becomes the if's label target, and
    // the last goto is folded into "b = 2". The check stops the test before the indexing below
    // could run past the end.
    ASSERT_EQ(steps.size(), 3u);
    // Prints start line, start column and end column. The end column is exclusive: "count" fills
    // columns 3 to 7 and gives "3:3-8". An absent span prints "none" so that a comparison fails
    // with readable text.
    auto at = [](const std::optional<Span>& span) {
        return span ? std::to_string(span->startLine) + ":" + std::to_string(span->startCol) + "-" +
                          std::to_string(span->endCol)
                    : std::string("none");
    };
    // A statement's span covers its first token, not the whole assignment.
    EXPECT_EQ(at(steps[0].location.statementSpan), "3:3-8");
    // No file name is passed in this test, so "t.twc" is the one parseText supplies.
    EXPECT_EQ(steps[0].location.statementSpan->file, "t.twc");
    EXPECT_EQ(at(steps[1].location.statementSpan), "4:1-3");
    EXPECT_EQ(at(steps[1].location.thenGotoSpan), "5:1-5");
    // With a label in front, the statement span starts at the "b" in column 6; the label has a
    // separate span.
    EXPECT_EQ(at(steps[2].location.statementSpan), "7:6-7");
    EXPECT_EQ(at(steps[2].location.labelSpan), "7:1-4");
    // The folded goto stands one line below the step that now carries it.
    EXPECT_EQ(at(steps[2].location.gotoSpan), "8:1-5");
    const auto& chain = outcome.program.pages[0].chains[0];
    // The chain's span covers only its keyword in columns 1 to 5, in the same way as the statement
    // spans.
    EXPECT_EQ(at(chain.span), "2:1-6");
}

}  // namespace
