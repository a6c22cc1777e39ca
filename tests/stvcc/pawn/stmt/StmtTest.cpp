// Functions, statements, states and the stack estimate, compiled from small scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/stvcc/pawn/stmt/StmtRun.h"

using stmttest::compile;

namespace {

// One message per row: the script raises it (and, for errors, gives no image).
struct MessageCase {
    // Shown by SCOPED_TRACE when a check on the row fails.
    const char* name;
    const char* script;
    // Searched for as a substring of the messages, so a script may raise others as well. How the
    // text begins also decides what else is checked: "error" adds the exit code and the empty
    // image, while "warning" and "fatal error" do not.
    const char* message;   // "warning 206", "error 50", ...
};

// Rows give no options, so they compile with the -O3, -d0 and -S=1024 that the helper adds. A row
// whose message needs another level does not belong here.
const MessageCase kMessages[] = {
    {"while true is endless", "main(){ new i; while (true) { i++; if (i > 3) break; } }", "warning 206"},
    {"if 0 is dropped", "main(){ new i = 1; if (0) i = 2; return i; }", "warning 205"},
    {"break outside a loop", "main(){ break; }", "error 24"},
    {"continue outside a loop", "main(){ continue; }", "error 24"},
    {"case range not ascending", "main(){ new i = 1; switch (i) { case 2 .. 2: i = 0; } }", "error 50"},
    {"duplicate case value", "main(){ new i = 1; switch (i) { case 1: i = 0; case 0, 1: i = 2; } }", "error 40"},
    {"two defaults", "main(){ new i = 1; switch (i) { default: i = 0; default: i = 2; } }", "error 16"},
    {"case after default", "main(){ new i = 1; switch (i) { default: i = 0; case 1: i = 2; } }", "error 15"},
    {"case outside switch", "main(){ case 1: }", "error 14"},
    {"declaration not allowed here", "main(){ new i = 1; if (i) new j = 2; }", "error 3"},
    {"missing return value", "f(x){ if (x) return 1; }\nmain(){ f(1); }", "warning 209"},
    {"bare return after value", "f(x){ if (x) return 1; return; }\nmain(){ f(1); }", "warning 209"},
    {"value after bare return", "f(x){ if (x) return; return 1; }\nmain(){ f(1); }", "error 78"},
    {"unreachable code", "main(){ new i = 1; return i; i = 2; }", "warning 225"},
    {"expression without effect", "main(){ new i = 1; i + 1; }", "warning 215"},
    {"undefined label", "main(){ goto nowhere; }", "error 19"},
    {"label defined twice", "main(){ here: here: goto here; }", "error 21"},
    {"empty statement", "main(){ ; }", "error 36"},
    // A token that starts no expression must not stop the block from advancing (found by fuzzing).
    {"byte 127 at the end of a body", "main(){\n#\x7f", "error"},
    {"public without forward", "public OnEvent(){}\nmain(){}", "warning 235"},
    {"arguments of main", "main(x){ return x; }", "error 5"},
    {"operator without tags", "operator+(a, b) { return a; }\nmain(){}", "error 64"},
    {"increment operator with two operands", "Fix:operator++(Fix:a, Fix:b) { return a; }\nmain(){}", "error 62"},
    {"strong tag returned from an untagged function", "f(){ new Fix:v = Fix:1; return v; }\nmain(){ f(); }",
     "warning 213"},
    {"comparison operator needs bool", "Fix:operator<(Fix:a, Fix:b) { return a; }\nmain(){}", "error 63"},
    {"prototype mismatch", "forward f(a);\nf(b) { return b; }\nmain(){ f(1); }", "error 25"},
    {"sizeof default names no argument", "f(a[], n = sizeof b) { return a[0] + n; }\nmain(){ new v[2]; f(v); }",
     "error 17"},
    {"default on public argument", "forward public P(a = 1);\npublic P(a = 1) { return a; }\nmain(){}", "error 59"},
    {"state list on a forward", "forward f() <s>;\nmain(){}", "warning 231"},
    {"returned array with gaps in a field list", "forward f[.x[2], .y][3]();\nmain(){}", "error 93"},
    {"two automata in one function", "f() <a:x> {}\nf() <b:y> {}\nmain(){ state a:x; state b:y; f(); }", "error 83"},
    {"one state twice", "f() <m:a, m:b> {}\nf() <m:b> {}\nmain(){ state m:a; f(); }", "error 84"},
    {"tagged result used before its definition", "main(){ new Fix:v = f(); return _:v; }\nFix:f(){ return Fix:1; }",
     "warning 208"},
    // The native declaration drops the function between passes, so every pass asks for another.
    {"function used, defined, then declared native",
     "main(){ new Float:v = R(); return _:v; }\nFloat:R(){ return Float:1; }\nnative Float:R();", "error 17"},
    // A range expands value by value; a huge one must end in a message, not exhaust memory.
    {"case range too large", "main(){ new i = 1; switch (i) { case 0 .. 100000000: i = 0; } }", "fatal error 102"},
    {"no implementation for a state", "f() <s1> {}\ng() <s2> {}\nmain(){ state s1; f(); g(); }", "warning 230"},
};

// Compiles each row on its own and uses EXPECT throughout, so one failing row does not hide the
// next.
TEST(PawnStatements, MessagesOfStatementsAndFunctions) {
    for (const MessageCase& row : kMessages) {
        SCOPED_TRACE(row.name);
        const stmttest::Compiled c = compile(row.script);
        EXPECT_NE(c.run.errors.find(row.message), std::string::npos) << c.run.errors;
        // Compares the first five characters only. A row of "fatal error 102" starts with "fatal"
        // and is skipped here, just as the warnings are.
        if (std::strncmp(row.message, "error", 5) == 0) {
            EXPECT_EQ(c.run.code, 1);
            EXPECT_TRUE(c.run.image.empty());
        }
    }
}

// A fatal error stops the compile inside an argument list; under the sanitizers this
// also shows that the records read so far are freed.
TEST(PawnStatements, FatalErrorInsideAnArgumentList) {
    std::string script = "g(";
    // Builds "&const a0, &const a1" and so on up to a39. The first one carries no comma, and the
    // numbers keep the names distinct.
    for (int i = 0; i < 40; ++i) script += (i > 0 ? ", &const a" : "&const a") + std::to_string(i);
    script += ") { return a0; }\nmain(){ new v; g(v); }\n";
    const stmttest::Compiled c = compile(script);
    EXPECT_EQ(c.run.code, 1);
    EXPECT_NE(c.run.errors.find("fatal error 107"), std::string::npos) << c.run.errors;
    EXPECT_TRUE(c.run.image.empty());
}

// The error limit is reached inside a state list that already holds two states; under the
// sanitizers this also shows that the list is freed.
TEST(PawnStatements, ErrorLimitInsideAStateList) {
    std::string script = "main() {}\n";
    // Twenty-five arrays of negative size bring the error count to just below the limit, so that
    // the next error, in the state list, is the one that reaches it.
    for (int i = 0; i < 25; ++i) script += "new g" + std::to_string(i) + "[-1];\n";
    script += "f() <a, b, 1> {}\n";
    const stmttest::Compiled c = compile(script);
    EXPECT_EQ(c.run.code, 1);
    // The third entry of the list is a number where a name is wanted. Finding this message proves
    // that the compile got as far as the list with a and b already read, and did not stop at the
    // arrays.
    EXPECT_NE(c.run.errors.find("expected \"[identifier]\", found \"1\""), std::string::npos) << c.run.errors;
    EXPECT_TRUE(c.run.image.empty());
}

// Fatal errors while a field list of a global array is read or sized; under the
// sanitizers this also shows that the list is freed.
TEST(PawnStatements, FatalErrorInsideAFieldList) {
    std::string limit;
    for (int i = 0; i < 25; ++i) limit += "new g" + std::to_string(i) + "[-1];\n";
    const struct {
        std::string script;
        const char* message;
    } cases[] = {
        {limit + "new t[.x, .y, 1];\nmain(){}\n", "(26) : error 20: "},   // the error limit
        {"new t[.a[0x7FFFFFFF], .b];\nmain(){}\n", "fatal error 105"},
    };
    for (const auto& row : cases) {
        const stmttest::Compiled c = compile(row.script);
        EXPECT_EQ(c.run.code, 1);
        EXPECT_NE(c.run.errors.find(row.message), std::string::npos) << c.run.errors;
    }
}

// An array of more cells than an image can address is error 9 where its dimensions are read,
// before a default or an initialiser fills the literal queue up to that size (which ran out of
// memory or time). Cells are 4 bytes here, so the limit lies just below 0x40000000 cells.
TEST(PawnStatements, ArraysTooLargeForAnImage) {
    // A refused row must raise error 9. A row that is not refused must avoid it and also compile
    // with code 0, which keeps the limit from being set too low.
    struct Case {
        const char* name;
        const char* script;
        bool refused;
    };
    // With 4-byte cells, 0x40000000 cells take 2^32 bytes, one more than 32 bits can hold, while
    // 0x3FFFFFFF cells take 0xFFFFFFFC. In the second row neither dimension settles it alone: 2
    // times 0x40000000 is the size that counts. The packed row passes because four characters
    // share a cell, so 0x7FFFFFFF of them need 0x20000000 cells.
    const Case cases[] = {
        {"argument default of cellmax cells", "f(e[cellmax] = [1]) { return e[0]; }\nmain(){ f(); }", true},
        {"two argument dimensions together", "f(e[2][0x40000000] = [[1],[2]]) { return e[0][0]; }\nmain(){ f(); }",
         true},
        {"global with an initialiser", "new g[cellmax] = [1];\nmain(){ return g[0]; }", true},
        {"local with an initialiser", "main(){ new l[cellmax] = [1]; return l[0]; }", true},
        {"largest argument array", "f(e[0x3FFFFFFF]) { return e[0]; }\nmain(){}", false},
        {"packed argument counted in cells", "f(e{0x7FFFFFFF}) { return e{0}; }\nmain(){}", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const stmttest::Compiled c = compile(row.script);
        // The colon ends the number, so errors such as 93 do not count as error 9.
        const bool error9 = c.run.errors.find("error 9:") != std::string::npos;
        EXPECT_EQ(error9, row.refused) << c.run.errors;
        if (!row.refused) {
            EXPECT_EQ(c.run.code, 0) << c.run.errors;
        }
    }
    // The fuzzed script that found it: broken in several ways, it must merely end.
    const stmttest::Compiled fuzzed = compile("eB(e[:[(2\xa5[cellmax]=[;");
    EXPECT_EQ(fuzzed.run.code, 1) << fuzzed.run.errors;
}

// The counterpart of the row for warning 213: a Fix value returned from an untagged function draws
// that warning, whereas the bool result of a comparison must draw no message.
TEST(PawnStatements, UntaggedFunctionMayReturnABoolean) {
    const stmttest::Compiled c = compile("same(a, b){ return a == b; }\nmain(){ same(1, 2); }");
    EXPECT_EQ(c.run.code, 0);
    EXPECT_EQ(c.run.errors, "");
}

// The writing pass replaces the operator symbol of the first pass; its array result must
// move to the new one (found by fuzzing: the sanitizer build saw a freed parent).
TEST(PawnStatements, OperatorReturningAnArrayAcrossPasses) {
    const stmttest::Compiled c = compile(
        "Fix:operator+(Fix:a, Fix:b)\n{\n    new r[2];\n    r[0] = _:a + _:b;\n    return r;\n}\n"
        "main()\n{\n    new Fix:x;\n    x = x + x;\n}\n");
    EXPECT_EQ(c.run.code, 0) << c.run.errors;
    EXPECT_EQ(stmttest::checkImage(c), "");
}

// An ordinary function with states of two automata is error 83, as a row of the message table
// shows. The entry function is exempt, and the test looks for that one error only.
TEST(PawnStatements, EntryMayMixAutomata) {
    const stmttest::Compiled c =
        compile("entry() <a:x> {}\nentry() <b:y> {}\nmain(){ state a:x; state b:y; }");
    EXPECT_EQ(c.run.errors.find("error 83"), std::string::npos) << c.run.errors;
}

// The cases are written in the order 5, 1, 3 and 7 .. 9, so a table in source order would fail.
// Three single values and a range of three give the six records.
TEST(PawnStatements, CaseTableIsSortedAndRangesExpand) {
    const stmttest::Compiled c = compile(
        "native N(x);\nmain(){ new i = N(0); switch (i) { case 5: N(5); case 1: N(1); case 3: N(3); case 7 .. 9: N(7); } }",
        {}, true);
    ASSERT_EQ(c.run.code, 0) << c.run.errors;
    const std::string& a = c.assembly;
    // Searching from the table's start keeps code that precedes it out of the matches.
    const std::size_t table = a.find("\tcasetbl\n");
    ASSERT_NE(table, std::string::npos) << a;
    // Six records after the count: 1, 3, 5, 7, 8, 9 in that order.
    EXPECT_NE(a.find("\tcase 00000006 ", table), std::string::npos) << a.substr(table);
    // Each search begins after the previous hit, so a value that stands too early is not found and
    // the assertion fails. The value 6 is not among those searched, so the count record cannot be
    // taken for a case.
    std::size_t last = table;
    for (const char* value : {"00000001", "00000003", "00000005", "00000007", "00000008", "00000009"}) {
        std::size_t at = a.find(std::string("\tcase ") + value + " ", last + 1);
        ASSERT_NE(at, std::string::npos) << value;
        EXPECT_GT(at, last);
        last = at;
    }
    EXPECT_EQ(stmttest::checkImage(c), "");
}

// The loop's code is laid out with the step first and the test after it, although the source has
// them the other way round. The test compares offsets in the assembler text, where an earlier
// offset means earlier code.
TEST(PawnStatements, ForLoopIncrementStandsBeforeItsCondition) {
    const stmttest::Compiled c =
        compile("native N(x);\nmain(){ for (new i = 0; i < 10; i++) N(i); }", {}, true);
    ASSERT_EQ(c.run.code, 0) << c.run.errors;
    const std::string& a = c.assembly;
    const std::size_t inc = a.find("inc");
    const std::size_t cmp = a.find("sless");
    const std::size_t cmp2 = a.find("jsgeq");
    ASSERT_NE(inc, std::string::npos) << a;
    // The condition may be emitted as a plain comparison or as a combined compare and jump. For a
    // form that is absent, find returns npos, the largest value of its type, so the increment
    // counts as standing before it.
    EXPECT_TRUE(inc < cmp || inc < cmp2) << a;
    EXPECT_EQ(stmttest::checkImage(c), "");
}

TEST(PawnStatements, TwentyThreeNestedLoopsAndNoMore) {
    // Writes the loops without braces, each being the body of the one before. With depth 2 the
    // script has two while lines, then i++ and the brace that closes main.
    auto nested = [](int depth) {
        std::string s = "main(){ new i = 0;\n";
        for (int d = 0; d < depth; ++d) s += "while (i < 100)\n";
        s += "i++;\n}\n";
        return s;
    };
    const stmttest::Compiled ok = compile(nested(23));
    EXPECT_EQ(ok.run.code, 0) << ok.run.errors;
    const stmttest::Compiled over = compile(nested(24));
    EXPECT_EQ(over.run.code, 1);
    // The number alone would not tell which table overflowed, since a case range that is too large
    // ends in fatal error 102 too; the next check looks for the table's name.
    EXPECT_NE(over.run.errors.find("fatal error 102"), std::string::npos) << over.run.errors;
    EXPECT_NE(over.run.errors.find("loop table"), std::string::npos) << over.run.errors;
}

// The two forms differ in the text only: the global's ten cells become one value with the count
// 0000000a, while the static's three cells are written out one by one. The image must be sound
// with both in it.
TEST(PawnStatements, ZeroCellsOfAGlobalAreOneCountAndAStaticsAreDataLines) {
    const stmttest::Compiled c =
        compile("new a[10];\nf(){ static s[3]; return s[0]; }\nmain(){ return a[0] + f(); }", {}, true);
    ASSERT_EQ(c.run.code, 0) << c.run.errors;
    const std::string z = "00000000";
    EXPECT_NE(c.assembly.find("dump " + z + "*0000000a\n"), std::string::npos) << c.assembly;
    EXPECT_NE(c.assembly.find("dump " + z + " " + z + " " + z + "\n"), std::string::npos) << c.assembly;
    EXPECT_EQ(stmttest::checkImage(c), "");
}

// Compiles one script at -O3 and at -O2 and compares the two. The packed opcodes carry a ".p"
// suffix, and the smaller image shows that they save space and are not merely another spelling.
TEST(PawnStatements, PackedFormsAtLevelThreeOnly) {
    const char* script = "native N(x);\nf(){ new a[40]; a[1] = N(1); return a[1]; }\nmain(){ N(f()); }";
    const stmttest::Compiled packed = compile(script, {"-O3"}, true);
    ASSERT_EQ(packed.run.code, 0) << packed.run.errors;
    EXPECT_NE(packed.assembly.find("\tstack.p "), std::string::npos) << packed.assembly;
    EXPECT_NE(packed.assembly.find("\thalt.p 0"), std::string::npos);
    EXPECT_EQ(stmttest::checkImage(packed), "");
    const stmttest::Compiled plain = compile(script, {"-O2"}, true);
    ASSERT_EQ(plain.run.code, 0) << plain.run.errors;
    EXPECT_EQ(plain.assembly.find("\tstack.p "), std::string::npos);
    // The space after the name keeps "stack.p" from matching, so this finds the plain form only.
    EXPECT_NE(plain.assembly.find("\tstack "), std::string::npos);
    EXPECT_LT(packed.run.image.size(), plain.run.image.size());
    EXPECT_EQ(stmttest::checkImage(plain), "");
}

// assert with a constant true must jump over the halt; only a false one halts.
TEST(PawnStatements, ConstantAssertPassesWhenTrue) {
    // Passing -d1 replaces the -d0 that the helper would add.
    const stmttest::Compiled yes = compile("main(){ assert 1; }", {"-d1"}, true);
    ASSERT_EQ(yes.run.code, 0) << yes.run.errors;
    const std::size_t jump = yes.assembly.find("\tjump ");
    const std::size_t halt = yes.assembly.find("\thalt 00000002");
    ASSERT_NE(halt, std::string::npos) << yes.assembly;
    ASSERT_NE(jump, std::string::npos) << yes.assembly;
    // The jump has to come before the halt to lead past it; both existing in the wrong order would
    // still stop the script.
    EXPECT_LT(jump, halt);
    const stmttest::Compiled no = compile("main(){ assert 0; }", {"-d1"}, true);
    ASSERT_EQ(no.run.code, 0) << no.run.errors;
    // With a false constant nothing may lead round the halt, so the text must hold no jump at all.
    EXPECT_EQ(no.assembly.find("\tjump "), std::string::npos) << no.assembly;
}

TEST(PawnStatements, UncalledFunctionLeavesNoCode) {
    // Both scripts define the same helper and use the native from main; they differ in whether
    // main calls the helper. The difference in size therefore comes mainly from the helper's code.
    const stmttest::Compiled with = compile("native N(x);\nhelper(){ N(1); N(2); N(3); }\nmain(){ helper(); }");
    const stmttest::Compiled without = compile("native N(x);\nhelper(){ N(1); N(2); N(3); }\nmain(){ N(0); }");
    ASSERT_EQ(with.run.code, 0) << with.run.errors;
    ASSERT_EQ(without.run.code, 0) << without.run.errors;
    EXPECT_NE(without.run.errors.find("warning 203"), std::string::npos) << without.run.errors;
    // The margin of 20 bytes asks for more than the small difference between the two bodies of
    // main: the helper's three calls must be gone.
    EXPECT_LT(without.run.image.size() + 20, with.run.image.size());
}

// Three cells lie between the frame and the first argument: the saved frame, the return address
// and the size of the arguments. The first is therefore at 3 * 4 = 12, or 0000000c, and the next
// two follow 4 bytes apart at 00000010 and 00000014.
TEST(PawnStatements, ArgumentsLiveAboveTheFrame) {
    const stmttest::Compiled c = compile("f(a, b, c){ return a + b + c; }\nmain(){ f(1, 2, 3); }", {}, true);
    ASSERT_EQ(c.run.code, 0) << c.run.errors;
    EXPECT_NE(c.assembly.find(";$lcl a 0000000c"), std::string::npos) << c.assembly;
    EXPECT_NE(c.assembly.find(";$lcl b 00000010"), std::string::npos);
    EXPECT_NE(c.assembly.find(";$lcl c 00000014"), std::string::npos);
}

// The size report as the script adapter reads it.
struct ReportCase {
    const char* name;
    const char* script;
    // Wording that ends in "=" announces that figures follow, and the test then parses them. Other
    // wording is complete as it stands.
    const char* wording;
};

const ReportCase kReports[] = {
    {"plain", "native N(x);\nmain(){ N(1); }", "estimated max. use="},
    {"recursive", "f(n){ if (n > 0) return f(n - 1); return 0; }\nmain(){ f(3); }",
     "estimated max. use: unknown, due to recursion\n"},
    {"sleep", "main(){ sleep 10; }", "estimated max. use: unknown, due to \"sleep\" instruction\n"},
};

// The stack option counts cells and the report gives bytes, so -S=33 must appear as 33 * 4 = 132
// bytes. The odd figure also shows that the option was used and not the helper's own 1024.
TEST(PawnStatements, SizeReportWording) {
    for (const ReportCase& row : kReports) {
        SCOPED_TRACE(row.name);
        const stmttest::Compiled c = compile(row.script, {"-S=33"});
        ASSERT_EQ(c.run.code, 0) << c.run.errors;
        EXPECT_NE(c.run.log.find("Stack/heap size:        132 bytes; "), std::string::npos) << c.run.log;
        const std::size_t at = c.run.log.find(row.wording);
        ASSERT_NE(at, std::string::npos) << c.run.log;
        // Looks at the last character of the row's wording to tell whether an estimate in numbers
        // is due.
        if (row.wording[std::strlen(row.wording) - 1] == '=') {
            unsigned long cells = 0, bytes = 0;
            // A result of 2 means that both numbers were read. The scan begins at the wording
            // itself, so text earlier in the log does not matter.
            ASSERT_EQ(std::sscanf(c.run.log.c_str() + at, "estimated max. use=%lu cells (%lu bytes)\n", &cells, &bytes), 2);
            // Only a lower bound is asked for, so a change in the exact estimate does not break
            // the test; the relation of bytes to cells is exact.
            EXPECT_GE(cells, 3u);
            EXPECT_EQ(bytes, 4 * cells);
        }
    }
}

// The same recursive script is compiled twice. The first compile gets the helper's default of -d0
// and must stay silent about the recursion; the second asks for -d2 and must warn.
TEST(PawnStatements, RecursionWarningNeedsDebugLevelTwo) {
    const char* script = "f(n){ if (n > 0) return f(n - 1); return 0; }\nmain(){ f(3); }";
    EXPECT_EQ(compile(script).run.errors.find("warning 237"), std::string::npos);
    EXPECT_NE(compile(script, {"-d2"}).run.errors.find("warning 237"), std::string::npos);
}

}  // namespace

// ---------------------------------------------------------------------------
// The stack walk over hand-made referrer graphs.

namespace {

// Builds function symbols and their caller lists by hand, so that the stack walk can be tested
// without compiling a script. Add the edges with calls, then run wire, then estimate. The symbols
// hold raw pointers into both vectors, so the graph must outlive the walk, and nodes must not be
// resized once an edge exists.
struct Graph {
    std::vector<symbol_t> nodes;
    std::vector<std::vector<symbol_t*>> callers;

    explicit Graph(std::size_t n) : nodes(n), callers(n) {
        for (auto& node : nodes) {
            node = symbol_t{};
            node.kind = K_FUNCTN;
            // One cell is the size of a function unless the test sets another.
            node.info = 1;
        }
    }
    // The edge is stored with the callee, since a symbol lists its referrers: the walk climbs from
    // a function to those that call it.
    void calls(std::size_t caller, std::size_t callee) { callers[callee].push_back(&nodes[caller]); }
    // Hands each node the address of its caller list. This must follow the last calls, because a
    // later push_back can move the list and leave the pointer dangling. A function without callers
    // gets null and a count of 0.
    void wire() {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            nodes[i].referrers = callers[i].empty() ? nullptr : callers[i].data();
            nodes[i].referrer_count = static_cast<int>(callers[i].size());
        }
    }
    // The driver's loop: every function on its own path, base 0.
    std::int64_t estimate(int* recursion) {
        // Runs once for the whole estimate, before the loop and not between functions.
        max_stacksize_reset();
        // Holds the functions on the current path, starting with the one being walked. Its length
        // of one more than the number of nodes leaves room for each function once and a spare
        // slot.
        std::vector<symbol_t*> path(nodes.size() + 1, nullptr);
        int pubparams = 0;
        std::int64_t largest = 0;
        for (auto& node : nodes) {
            path[0] = &node;
            largest = std::max(largest, max_stacksize_recurse(path.data(), &node, 0, &pubparams, recursion));
        }
        // Two cells are added to the largest sum in every case, on top of what the walk reported
        // for public parameters; the expected values in the tests include them.
        return largest + pubparams + 2;
    }
};

TEST(PawnStackWalk, ChainSumsOwnSizes) {
    Graph g(3);   // f calls g calls h, with 4, 6 and 2 cells
    g.nodes[0].info = 4;
    g.nodes[1].info = 6;
    g.nodes[2].info = 2;
    g.calls(0, 1);
    g.calls(1, 2);
    g.wire();
    int recursion = 0;
    // The longest path has 4 + 6 + 2 = 12 cells, no public parameters are involved, and the fixed
    // 2 brings it to 14. Walks from the two callers alone give smaller sums and do not change the
    // maximum.
    EXPECT_EQ(g.estimate(&recursion), 14);
    EXPECT_EQ(recursion, 0);
}

TEST(PawnStackWalk, CycleSetsTheRecursionFlag) {
    Graph g(2);
    g.calls(0, 1);
    g.calls(1, 0);
    g.wire();
    int recursion = 0;
    // The returned size is ignored, since only the flag matters for a cycle. The flag starts at 0
    // in the test because estimate passes the pointer on without clearing it.
    g.estimate(&recursion);
    EXPECT_EQ(recursion, 1);
}

// Sixty stacked diamonds have 2^60 caller paths; the walk must visit each function once.
TEST(PawnStackWalk, DiamondsAreWalkedOnce) {
    const std::size_t levels = 60;
    // A level adds three nodes, as its bottom is the top of the next: level 0 uses nodes 0 to 3
    // and level 1 uses 3 to 6. The extra node is the last bottom, which makes 181 in all.
    Graph g(3 * levels + 1);
    for (std::size_t l = 0; l < levels; ++l) {
        const std::size_t top = 3 * l, left = top + 1, right = top + 2, bottom = top + 3;
        g.calls(top, left);
        g.calls(top, right);
        g.calls(left, bottom);
        g.calls(right, bottom);
        // The left side gets 2 cells and the right keeps 1, so the walk must choose the larger of
        // two callers that meet again at the top.
        g.nodes[left].info = 2;
    }
    g.wire();
    int recursion = 0;
    // Each level adds its top (1) and the larger side (2).
    EXPECT_EQ(g.estimate(&recursion), static_cast<std::int64_t>(3 * levels + 1 + 2));
    EXPECT_EQ(recursion, 0);
}

}  // namespace
