// Expressions, calls and declarations compiled from small scripts: folded constants, array
// data with indirection tables, literals, argument passing and the messages of these parts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/stvcc/pawn/expr/ExprRun.h"

using exprtest::compile;
using exprtest::dataCells;
using exprtest::functionCode;

namespace {

// Formats a value as the assembler text writes its operands: eight lowercase digits padded with
// zeros. A negative value is cast by the caller first, so -4 becomes fffffffc.
std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

// A constant expression leaves nothing but its value.
TEST(PawnExpressions, ConstantsFoldToOneLoad) {
    struct Case {
        const char* expr;
        std::int32_t value;
    };
    // Division rounds down and the remainder takes the sign of the divisor: -7 / 2 is -4 with
    // remainder 1, and 7 / -2 is -4 with remainder -1. Chained comparisons test each neighbouring
    // pair, so 3 < 2 < 1 is 0, although C would compare 0 < 1 and give 1. An unsigned shift works
    // on the cell's 32 bits: 0xfffffff8 >>> 28 is 15. cellmax * 2 wraps to -2 before it is halved
    // to -1.
    const Case cases[] = {
        {"1 + 2 * 3", 7},
        {"1 << 3 | 4", 12},
        {"(1 + 2) * 3", 9},
        {"-7 / 2", -4},
        {"-7 % 2", 1},
        {"7 / -2", -4},
        {"7 % -2", -1},
        {"1 < 2 < 3", 1},
        {"3 < 2 < 1", 0},
        {"1 < 3 > 2", 1},
        {"5 == 5", 1},
        {"1 && 0", 0},
        {"0 || 2", 1},
        {"1 && 2 && 3", 1},
        {"~0", -1},
        {"!5", 0},
        {"-(2 - 5)", 3},
        {"-8 >> 1", -4},
        {"-8 >>> 28", 15},
        {"1 ? 2 : 3", 2},   // the code of a conditional stays, its value is not folded
        {"6 & 3 ^ 1", 3},
        {"C * 2", 20},
        {"sizeof arr", 10},
        {"sizeof arr[]", 3},
        {"sizeof(arr)", 10},
        {"tagof(n)", 0},
        {"defined arr", 1},
        {"defined(nothing)", 0},
        // a folded result wraps to the cell width as the run-time operators do
        {"cellmax + 1 == cellmin", 1},
        {"(1 << 31) < 0", 1},
        {"cellmax * 2 / 2", -1},
        {"cellmin - 1 > 0", 1},
        {"-cellmin < 0", 1},
        {"~0xffffffff == 0", 1},
        {"cellmin / -1 < 0", 1},
        {"-1 >>> 0 < 0", 1},
    };
    for (const Case& c : cases) {
        // The assignment uses both globals and gives a fixed landmark: its "stor" is the last
        // instruction before the code of the returned expression.
        std::string script = "const C = 10;\nnew arr[10][3];\nnew n;\nmain(){ n = arr[0][0]; return " +
                             std::string(c.expr) + "; }\n";
        auto r = compile(script, true);
        std::string code = functionCode(r.assembly, "main");
        std::size_t stored = code.find("stor ");
        ASSERT_NE(stored, std::string::npos) << code;
        // Skips to the line after the store. What remains must be exactly one load and "retn", so
        // any instruction left over from evaluating the expression fails the comparison.
        std::string tail = code.substr(code.find('\n', stored) + 1);   // the code of the return value
        std::string load = "const.pri " + hex(static_cast<std::uint32_t>(c.value)) + "\n";
        // A conditional keeps its jumps, so only the presence of the load is checked for it.
        if (std::string(c.expr).find('?') == std::string::npos)
            EXPECT_EQ(tail, load + "retn\n") << c.expr;
        else
            EXPECT_NE(tail.find(load), std::string::npos) << c.expr << "\n" << tail;
    }
}

// A directive folds at the width chosen for cells, not at the compiler's own.
TEST(PawnExpressions, DirectivesFoldAtTheCellWidth) {
    // Only one of the two widths may trigger the first #error. In 32 bits 1 << 31 is negative, so
    // the condition is false. In 64 bits it is 2147483648, and cellmax + 1 still wraps to cellmin,
    // so the condition holds.
    const char* script = "#if (1 << 31) > 0 && cellmax + 1 == cellmin\n#error wraps at 32 bits\n#endif\n"
                         "#if cellmax + 1 != cellmin\n#error no wrap\n#endif\nmain(){}\n";
    auto r32 = compile(script, false, {"-C32"});
    EXPECT_EQ(r32.run.code, 0) << r32.run.errors;
    // The #error is expected here. Its text shows that the first directive fired and not the
    // second one.
    auto r64 = compile(script, false, {"-C64"});
    EXPECT_NE(r64.run.errors.find("wraps at 32 bits"), std::string::npos) << r64.run.errors;
}

TEST(PawnExpressions, RationalNegationFlipsTheSignBit) {
    // As a 32-bit float 1.5 is 3fc00000, and setting the top bit gives bfc00000. An integer "neg"
    // would produce a different bit pattern, so none may appear.
    auto r = compile("#pragma rational Float\nmain(){ new Float:f = -1.5; return _:f; }\n", true);
    ASSERT_EQ(r.run.code, 0) << r.run.errors;
    std::string code = functionCode(r.assembly, "main");
    EXPECT_NE(code.find("const.pri bfc00000"), std::string::npos) << code;
    EXPECT_EQ(code.find("neg"), std::string::npos) << code;

    // With three decimals the value is stored as a scaled integer: 1.5 becomes 1500, and its
    // negation is the ordinary two's complement fffffa24.
    r = compile("#pragma rational Fixed(3)\nmain(){ new Fixed:f = -1.5; return _:f; }\n", true);
    EXPECT_NE(functionCode(r.assembly, "main").find("const.pri fffffa24"), std::string::npos);   // -1500
}

TEST(PawnExpressions, RunTimeOperatorsAndChains) {
    // The operands are variables, so nothing can be folded and the real operator code has to
    // appear.
    auto r = compile("main(){ new a = 1, b = 2, c = 3; return a < b < c && a + b * c || !a; }\n", true);
    ASSERT_EQ(r.run.code, 0) << r.run.errors;
    std::string code = functionCode(r.assembly, "main");
    // a < b < c: two comparisons whose results are combined
    EXPECT_NE(code.find("sless"), std::string::npos) << code;
    // The result of the first comparison is kept while the second one runs, and "and" then joins
    // them. The chain is therefore true only if both pairs hold.
    EXPECT_NE(code.find("swap.alt\nand\npop.alt"), std::string::npos) << code;
    // jzer belongs to &&, which stops at the first zero, and jnz to ||, which stops at the first
    // value that is not zero.
    EXPECT_NE(code.find("jzer"), std::string::npos) << code;
    EXPECT_NE(code.find("jnz"), std::string::npos) << code;
    EXPECT_NE(code.find("smul"), std::string::npos) << code;
}

TEST(PawnExpressions, TaggedOperandsAndAssignments) {
    struct Case {
        const char* body;
        bool warns;
    };
    const Case cases[] = {
        {"new x = 1; new Float:f = Float:2; x = f;", true},       // strong tag into untagged
        {"new x = 1; new apple:a = apple:2; x = a;", false},      // weak tag coerces
        {"new apple:a = apple:1; a = 2;", true},                  // untagged into tagged
        {"new apple:a = apple:1; new x = a + 1;", true},          // operands differ
        {"new apple:a = apple:1; new apple:b = a + apple:1;", false},
        {"const K = apple:1; new apple:a = K; a = a;", false},          // an untagged constant takes the tag
        {"const apple:K = 1; new apple:a = K; a = a;", true},            // the value is untagged
    };
    for (const Case& c : cases) {
        auto r = compile("main(){ " + std::string(c.body) + " }\n");
        // Compares the presence of the warning with the expected flag, so a superfluous warning
        // fails the test just as a missing one does.
        EXPECT_EQ(r.run.errors.find("warning 213") != std::string::npos, c.warns) << c.body << "\n" << r.run.errors;
    }
}

// Each cell of an indirection table holds the distance in bytes from that cell itself to its row,
// not from the start of the array. For a[3][4] the rows start at bytes 12, 28 and 44 and the table
// cells at 0, 4 and 8, which gives 12, 24 and 36. With three dimensions the first table points to
// the second in the same way, and rows of different lengths simply change the distances.
TEST(PawnDeclarations, IndirectionTablesInTheDataSection) {
    struct Case {
        const char* decl;
        std::vector<std::uint32_t> cells;
    };
    // An ellipsis continues the step of the last two values, so 1, 2 goes on with 3, 4, 5, while a
    // single 7 is repeated. Missing values are zero. Packed text puts its first character in the
    // highest byte, so "abc" with its terminator is 61626300. Unpacked text takes one cell for
    // each character and one for the end.
    const Case cases[] = {
        {"new a[3][4];", {12, 24, 36, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"new a[2][2][3];", {8, 12, 16, 24, 32, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"new a[][] = [[1, 2], [3, 4, 5]];", {8, 12, 1, 2, 3, 4, 5}},
        {"new a[2][] = [[1, 2], [3, 4]];", {8, 12, 1, 2, 3, 4}},
        {"new a[2][3] = [[1], [2, 3]];", {8, 16, 1, 0, 0, 2, 3, 0}},
        {"new a[] = [1, 2, 3];", {1, 2, 3}},
        {"new a[5] = [1, 2, ...];", {1, 2, 3, 4, 5}},
        {"new a[4] = [7, ...];", {7, 7, 7, 7}},
        {"new a[4] = [1];", {1, 0, 0, 0}},
        {"new a[] = ''ab'';", {0x61, 0x62, 0}},
        {"new a{} = \"abc\";", {0x61626300}},
        {"new a{6} = \"abcde\";", {0x61626364, 0x65000000}},
        {"new a{} = {'a', 'b'};", {0x61620000}},
        {"new a[.x, .y[2], .z] = [1, [2, 3], 4];", {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        // The plain a[0] access does not suit every declaration. The checks below compile again
        // with an access that fits, and only the last result is examined.
        auto r = compile(std::string(c.decl) + "\nmain(){ return a[0]; }\n");
        if (std::string(c.decl).find("{}") != std::string::npos || std::string(c.decl).find("{6}") != std::string::npos)
            r = compile(std::string(c.decl) + "\nmain(){ return a{0}; }\n");
        if (std::string(c.decl).find(".x") != std::string::npos)
            r = compile(std::string(c.decl) + "\nmain(){ return a.x; }\n");
        if (std::string(c.decl).find("][") != std::string::npos)
            r = compile(std::string(c.decl) + "\nmain(){ return a[0][0]; }\n");
        // Has to come after the check for "][", because a declaration with three dimensions
        // matches that one too and would keep the access with two indexes.
        if (std::string(c.decl).find("][2][") != std::string::npos)
            r = compile(std::string(c.decl) + "\nmain(){ return a[0][0][0]; }\n");
        ASSERT_EQ(r.run.code, 0) << c.decl << "\n" << r.run.errors;
        // The array is the only global, so the data section must equal the expected cells from
        // start to end.
        EXPECT_EQ(dataCells(r.run.image), c.cells) << c.decl;
    }
}

// Unused globals are dropped in the writing pass, except public ones: the host reads those.
TEST(PawnDeclarations, UnusedGlobalsAreDroppedButPublicOnesStay) {
    auto r = compile("new unused = 3;\npublic shown = 5;\nnew used = 7;\nmain(){ return used; }\n");
    ASSERT_EQ(r.run.code, 0) << r.run.errors;
    // The dropped variable leaves no gap: the public 5 takes the first cell although nothing in
    // the script reads it.
    EXPECT_EQ(dataCells(r.run.image), (std::vector<std::uint32_t>{5, 7}));
}

// The alignment asked before a dropped variable moves to the next one that is written.
TEST(PawnDeclarations, AlignmentSurvivesADroppedGlobal) {
    // The directive stands in front of "unused", which is not written. The request has to pass on
    // to b, which then starts at byte 16 with three padding cells after a.
    auto r = compile("new a = 1;\n#pragma align\nnew unused = 2;\nnew b = 3;\nmain(){ return a + b; }\n", true,
                     {"-A16"});
    ASSERT_EQ(r.run.code, 0) << r.run.errors;
    std::vector<std::uint32_t> cells = dataCells(r.run.image);
    cells.resize(5);   // the image pads the data section to the alignment
    EXPECT_EQ(cells, (std::vector<std::uint32_t>{1, 0, 0, 0, 3}));
    // The code must use the aligned address as well: 0x10 is byte 16, the fifth cell.
    EXPECT_NE(functionCode(r.assembly, "main").find("load.pri 00000010"), std::string::npos)
        << functionCode(r.assembly, "main");
}

TEST(PawnDeclarations, LiteralsInExpressionsFollowTheGlobalData) {
    auto r = compile("native show(const text[]);\nnew g = 5;\nmain(){ show(''hi''); return g; }\n", true);
    ASSERT_EQ(r.run.code, 0) << r.run.errors;
    // Cell 0 is g, followed by 'h', 'i' and the terminator of the unpacked string. The script is
    // read before main's literal is placed, so the literal follows the globals.
    EXPECT_EQ(dataCells(r.run.image), (std::vector<std::uint32_t>{5, 0x68, 0x69, 0}));
    // the string's address: one cell of globals before it
    EXPECT_NE(functionCode(r.assembly, "main").find("const.pri 00000004\npush.pri"), std::string::npos)
        << functionCode(r.assembly, "main");
}

TEST(PawnDeclarations, LocalArraysFillOrCopy) {
    // Four equal values need no stored copy: one fill of 0x10 bytes covers the 4 cells of 4 bytes.
    auto same = compile("main(){ new a[4] = [7, 7, 7, 7]; return a[1]; }\n", true);
    std::string code = functionCode(same.assembly, "main");
    EXPECT_NE(code.find("fill 00000010"), std::string::npos) << code;
    EXPECT_EQ(code.find("movs"), std::string::npos) << code;

    // Different values are kept in the data section and copied to the stack with one 16-byte movs.
    auto differ = compile("main(){ new a[4] = [1, 2, 3, 4]; return a[1]; }\n", true);
    code = functionCode(differ.assembly, "main");
    EXPECT_NE(code.find("movs 00000010"), std::string::npos) << code;
    EXPECT_EQ(dataCells(differ.run.image), (std::vector<std::uint32_t>{1, 2, 3, 4}));

    // A partial list has to clear the whole array before the given values go in, since a stack
    // array would otherwise keep old contents in its last two cells. The second fill covers 2
    // cells, or 8 bytes.
    auto partial = compile("main(){ new a[4] = [5, 5]; return a[1]; }\n", true);
    code = functionCode(partial.assembly, "main");
    EXPECT_NE(code.find("fill 00000010"), std::string::npos) << code;   // zeros first
    EXPECT_NE(code.find("fill 00000008"), std::string::npos) << code;   // then the two fives
}

// State variables of states that never meet share their cells.
TEST(PawnDeclarations, StateVariablesShareCells) {
    // v1 and v2 belong to states that exclude each other, so one cell can serve both. v3 is live
    // in both states, so it overlaps with each of them and needs a cell of its own.
    auto r = compile("new v1 <m:a>;\nnew v2 <m:b>;\nnew v3 <m:a, m:b>;\n"
                     "f() <m:a> { return v1 + v3; }\nf() <m:b> { return v2 + v3; }\n"
                     "main(){ state m:a; return f(); }\n",
                     true);
    ASSERT_EQ(r.run.code, 0) << r.run.errors;
    // two automaton cells, one cell for v1 and v2, one for v3
    EXPECT_EQ(dataCells(r.run.image).size(), 4u);
    // Both bodies of f carry the same name in the assembler text, so the second search starts one
    // character after the first match.
    std::size_t first = r.assembly.find("proc\t; f");
    std::size_t second = r.assembly.find("proc\t; f", first + 1);
    ASSERT_NE(second, std::string::npos);
    // Cuts out the first "load.pri" with its operand: 9 characters for the mnemonic and space plus
    // 8 digits make 17. Equal text means that v1 and v2 are read from the same address. The load
    // has to lie within the first 60 characters of each body.
    EXPECT_EQ(r.assembly.substr(first, 60).substr(r.assembly.substr(first, 60).find("load.pri"), 17),
              r.assembly.substr(second, 60).substr(r.assembly.substr(second, 60).find("load.pri"), 17));
}

TEST(PawnDeclarations, ConstantGroups) {
    // Only A has a value. B and C count on from it as 2 and 3, so the sum is 100 + 20 + 3.
    auto r = compile("const { A = 1, B, C }\nmain(){ return A * 100 + B * 10 + C; }\n", true);   // 123
    ASSERT_EQ(r.run.code, 0) << r.run.errors;
    EXPECT_NE(functionCode(r.assembly, "main").find("const.pri 0000007b"), std::string::npos);   // 123
}

TEST(PawnCalls, NamedPlaceholderAndDefaultArguments) {
    struct Case {
        const char* call;
        std::vector<std::string> pushed;   // constants in push order (last argument first)
    };
    // Arguments are pushed from the last to the first whatever order the call names them in. A
    // left-out argument and the placeholder _ both take the default: 5 for b of f, and 3 for a of
    // g.
    const Case cases[] = {
        {"f(1, 2)", {"00000002", "00000001"}},
        {"f(.b = 2, .a = 1)", {"00000002", "00000001"}},
        {"f(.a = 1)", {"00000005", "00000001"}},
        {"f(9)", {"00000005", "00000009"}},
        {"f(9, _)", {"00000005", "00000009"}},
        {"g(_, 2)", {"00000002", "00000003"}},
    };
    for (const Case& c : cases) {
        auto r = compile("f(a, b = 5) { return a * 10 + b; }\ng(a = 3, b) { return a + b; }\nmain(){ return " +
                             std::string(c.call) + "; }\n",
                         true);
        ASSERT_EQ(r.run.code, 0) << c.call << "\n" << r.run.errors;
        std::string code = functionCode(r.assembly, "main");
        std::size_t at = 0;
        for (const std::string& value : c.pushed) {
            // Each search starts after the previous match, so the constants must occur in the
            // listed order and not merely somewhere in the code.
            at = code.find("const.pri " + value + "\npush.pri", at);
            ASSERT_NE(at, std::string::npos) << c.call << ": " << value << "\n" << code;
            ++at;
        }
        // The last push before the call is the size of the arguments in bytes: two cells of 4
        // bytes make 8.
        EXPECT_NE(code.find("const.pri 00000008\npush.pri\ncall"), std::string::npos) << c.call << "\n" << code;
    }
}

TEST(PawnCalls, SizeofAndTagofDefaults) {
    // The defaults are worked out at the call from the array that is passed, not inside sum, where
    // v has no known size. That is why 7 and the tag of data appear as constants in main.
    auto r = compile("sum(const v[], n = sizeof v, t = tagof v) { return v[0] + n + t; }\n"
                     "new Float:data[7];\nmain(){ return sum(data); }\n",
                     true);
    ASSERT_EQ(r.run.code, 0) << r.run.errors;
    std::string code = functionCode(r.assembly, "main");
    EXPECT_NE(code.find("const.pri 00000007\npush.pri"), std::string::npos) << code;
    // The value is tag number 2 with the strong bit 0x40000000 and the exported bit 0x80000000
    // set.
    EXPECT_NE(code.find("const.pri c0000002\npush.pri"), std::string::npos) << code;   // Float's tag, exported
}

TEST(PawnCalls, UserDefinedOperators) {
    // operator* is declared only for a Fix on the left and an untagged value on the right. The
    // script writes 2 * a, so the compiler has to try the operands the other way round.
    auto r = compile("Fix:operator+(Fix:a, Fix:b) { return Fix:(_:a + _:b); }\n"
                     "Fix:operator*(Fix:a, b) { return Fix:(_:a * b); }\n"
                     "bool:operator<(Fix:a, Fix:b) { return _:a < _:b; }\n"
                     "main(){ new Fix:a = Fix:1, Fix:b = Fix:2, Fix:c = Fix:3;\n"
                     "  new Fix:s = a + b;\n  s = 2 * a;\n  return a < b < c && _:s; }\n",
                     true);
    ASSERT_EQ(r.run.code, 0) << r.run.errors;
    std::string code = functionCode(r.assembly, "main");
    int plus = 0, times = 0, less = 0;
    // Takes the text between "call " and the end of the line as the target and counts it by the
    // operator character in its name. Counting calls shows that the user's functions are used
    // instead of the built-in instructions.
    for (std::size_t at = code.find("call "); at != std::string::npos; at = code.find("call ", at + 1)) {
        std::string target = code.substr(at + 5, code.find('\n', at) - at - 5);
        plus += target.find('+') != std::string::npos;
        times += target.find('*') != std::string::npos;
        less += target.find('<') != std::string::npos;
    }
    EXPECT_EQ(plus, 1) << code;
    EXPECT_EQ(times, 1) << code;   // 2 * a found with the operands swapped
    EXPECT_EQ(less, 2) << code;    // a < b < c calls the operator for both pairs
}

// A returned array lives on the heap: released after the call that took it as an argument,
// or at the end of the expression; both branches of a conditional leave the same heap use.
TEST(PawnCalls, ReturnedArraysAreReleased) {
    // The array returned by f has 3 cells, so each call reserves 12 bytes: "heap 0000000c"
    // reserves them and "heap fffffff4", which is -12, gives them back.
    auto r = compile("f(v) { new r[3]; r[0] = v; return r; }\ng(const s[]) { return s[0]; }\n"
                     "main(){ new x = 1;\n x = g(f(x));\n x = x ? f(1)[0] : 2;\n return x; }\n",
                     true);
    ASSERT_EQ(r.run.code, 0) << r.run.errors;
    std::string code = functionCode(r.assembly, "main");
    // The first array is needed only as the argument of g, so its release follows that call
    // directly, before the result is stored.
    EXPECT_NE(code.find("call g\nheap fffffff4\nstor.s"), std::string::npos) << code;
    // The false branch has no array but still reserves 12 bytes. Without that, the single release
    // after both branches would take away heap space that this path never reserved.
    EXPECT_NE(code.find("jump 00000001\nheap 0000000c\nconst.pri 00000002"), std::string::npos) << code;
    // The release for the conditional comes after the store into x, the local at offset fffffffc,
    // when the expression is finished.
    EXPECT_NE(code.find("stor.s fffffffc\nheap fffffff4"), std::string::npos) << code;
    int reserved = 0, released = 0;
    for (std::size_t at = code.find("heap 0000000c"); at != std::string::npos; at = code.find("heap 0000000c", at + 1))
        ++reserved;
    for (std::size_t at = code.find("heap fffffff4"); at != std::string::npos; at = code.find("heap fffffff4", at + 1))
        ++released;
    // Three reservations face two releases because the two branches of the conditional exclude
    // each other and share one release. On either path the counts balance.
    EXPECT_EQ(reserved, 3) << code;
    EXPECT_EQ(released, 2) << code;
}

TEST(PawnCalls, ArgumentsPastTheTableAreRefused) {
    std::string args;
    // Breaks the line after every 40 arguments to keep the source lines short, so the count of
    // arguments is what gets tested and not the line length. The total is 1001.
    for (int i = 0; i < 1000; ++i)
        args += std::to_string(i) + (i % 40 == 39 ? ",\n" : ",");
    args += "0";
    auto r = compile("f(...) { return 0; }\nmain(){ return f(" + args + "); }\n");
    EXPECT_EQ(r.run.code, 1);
    EXPECT_NE(r.run.errors.find("error 45"), std::string::npos) << r.run.errors;

    // The loop writes 127 arguments and the final 0 makes 128, which is still refused. This pins
    // the limit itself, while the case above lies far beyond it.
    std::string exact;
    for (int i = 0; i < 127; ++i)
        exact += std::to_string(i) + (i % 40 == 39 ? ",\n" : ",");
    exact += "0";   // the 128th argument
    r = compile("f(...) { return 0; }\nmain(){ return f(" + exact + "); }\n");
    EXPECT_NE(r.run.errors.find("error 45"), std::string::npos) << r.run.errors;
}

// Deep or long input ends in messages, never in a crash.
TEST(PawnExpressions, DeepAndLongInputEndsInMessages) {
    // Cuts the text into lines of 100 characters. This suits only input whose tokens are one
    // character long, as a break inside a longer token would change its meaning.
    auto lines = [](const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); i += 100)
            out += text.substr(i, 100) + "\n";
        return out;
    };
    // Ten thousand nested parentheses must stop with fatal error 102 and not exhaust the stack of
    // the compiler.
    const std::string deep = std::string(10000, '(') + "1" + std::string(10000, ')');
    auto r = compile("main(){ return " + lines(deep) + "; }\n");
    EXPECT_EQ(r.run.code, 1);
    EXPECT_NE(r.run.errors.find("fatal error 102"), std::string::npos) << r.run.errors;

    std::string minus;
    // The space keeps the signs apart, since two adjacent ones would be read as the decrement
    // operator.
    for (int i = 0; i < 5000; ++i)
        minus += "- ";
    r = compile("main(){ new x = 1; return " + lines(minus) + "x; }\n");
    EXPECT_EQ(r.run.code, 1);

    std::string conditional;
    // Each conditional becomes the false branch of the one before it, so the nesting grows to 3000
    // levels. As with the signs above, only the failing exit code is checked, not which message is
    // given.
    for (int i = 0; i < 3000; ++i)
        conditional += "x ? x :\n";
    r = compile("main(){ new x = 1; x = " + conditional + " x; return x; }\n");
    EXPECT_EQ(r.run.code, 1);

    // This input is long but not deeply nested, so it has to compile. The 20001 ones fold into a
    // single constant, 0x4e21.
    std::string sum = "1";
    for (int i = 0; i < 20000; ++i)
        sum += i % 30 == 29 ? " +\n1" : " + 1";
    r = compile("main(){ return " + sum + "; }\n", true);
    EXPECT_EQ(r.run.code, 0) << r.run.errors.substr(0, 300);
    EXPECT_NE(functionCode(r.assembly, "main").find("const.pri 00004e21"), std::string::npos);
}

// Every message of expressions, calls and declarations, each from a small script.
TEST(PawnExpressions, Messages) {
    struct Case {
        const char* script;
        const char* message;
    };
    // Most scripts contain the smallest mistake that leads to the message. For example, index 3
    // lies outside the 0 to 2 of a[3], and 300 does not fit into a packed character. An empty
    // message marks a script that resembles a faulty one but must compile.
    const Case cases[] = {
        {"forward f();\nmain(){ return f(); }", "error 4"},
        {"main(){ new x = 1; x = ''ab''; }", "error 6"},
        {"main(){ new x = 1; const y = x; }", "error 8"},
        {"main(){ new x = 1; new a[] = [x]; return a[0]; }", "error 8"},
        {"new a[-1];\nmain(){ return a[0]; }", "error 9"},
        {"new a[2] = [1, 2, 3];\nmain(){ return a[0]; }", "error 18"},
        {"const K = 1;\nmain(){ return K(2); }", "error 12"},
        {"main(){ return nothing; }", "error 17"},
        {"f(a) { return a; }\nmain(){ return f(.b = 1); }", "error 17"},
        {"new a[3][2] = [[1, 2], [3, 4]];\nmain(){ return a[0][0]; }", "error 52"},
        {"new +;\nmain(){}", "error 20"},
        {"main(){ return sizeof 5; }", "error 20"},
        {"new x;\nnew x;\nmain(){ return x; }", "error 21"},
        {"main(){ 5 = 3; }", "error 22"},
        {"main(){ const c = 1; c++; }", "error 22"},
        {"main(){ new const x = 1; x = 2; return x; }", "error 22"},
        {"main(){ new const x = 1; x++; return x; }", "error 22"},
        {"main(){ new x = 1; ++new; return x; }", "error 22"},
        {"main(){ new a[2]; a += 1; }", "error 23"},
        {"main(){ new a[2]; new b[2][2]; a = b[0][1]; return a[0]; }", "error 33"},
        {"main(){ new x = 1; return x[0]; }", "error 28"},
        {"main(){ return 1 / 0; }", "error 29"},
        {"main(){ new a[3]; return a[3]; }", "error 32"},
        {"main(){ new a[3]; return a + 1; }", "error 33"},
        {"f(a) { return a; }\nmain(){ return f(_); }", "error 34"},
        {"f(a) { return a; }\nmain(){ new b[2]; return f(b); }", "error 35"},
        {"f(a[]) { return a[0]; }\nmain(){ new const b[2] = [1, 2]; return f(b); }", "error 35"},
        {"main(){ const K = 2; return sizeof K; }", "error 39"},
        {"new a[] = [1, ...];\nmain(){ return a[0]; }", "error 41"},
        {"new a{} = {300};\nmain(){ return a{0}; }", "error 43"},
        {"f(a, b) { return a + b; }\nmain(){ return f(.a = 1, 2); }", "error 44"},
        {"f(a) { return a; }\nmain(){ new a[3] = [1, 2, 3]; new b[2]; b = a; return b[0] + f(1); }", "error 47"},
        {"main(){ new a[2][2]; new b[2]; a = b; return a[0][0]; }", "error 48"},
        {"new a{4}[2];\nmain(){}", "error 51"},
        {"new a[2][3];\nmain(){ return a{0}; }", "error 51"},
        {"new a[1][1][1][1];\nmain(){}", "error 53"},
        {"public a[2];\nmain(){}", "error 56"},
        {"f(a, b) { return a + b; }\nmain(){ return f(.a = 1, .a = 2); }", "error 58"},
        {"main(){ new Fix:a = Fix:1; return _:(a + a); }\nFix:operator+(Fix:a, Fix:b) { return Fix:(_:a + _:b); }",
         "error 71"},
        {"f() { return 1; }\nmain(){ return sizeof f; }", "error 72"},
        {"f() { return 1; }\nmain(){ new x = 1; x = f; return x; }", "error 76"},
        {"new a[.x, .y];\nmain(){ return sizeof a.z; }", "error 80"},
        {"new v <m:s>;\nmain(){ return state m:s; }\nf() <m:s> { return v; }", ""},
        {"f() <m:s> {}\nmain(){ return state q:s; }", "error 86"},
        {"f() <m:s> {}\nmain(){ return state m:t; }", "error 87"},
        {"public v <s>;\nmain(){}", "error 88"},
        {"new v <s> = 1;\nf() <s> { return v; }\nmain(){ state s; return f(); }", "error 89"},
        {"const { A, B }\nmain(){ return B; }", "error 91"},
        {"new a[.x[2], .y][3];\nmain(){ return a[.x][0]; }", "error 93"},
        {"new a[3];\nmain(){ return a[.x]; }", "error 94"},
        {"main(){ new a[0x100000000]; }", "fatal error 105"},
        {"const K = 1;\nconst K = 2;\nmain(){ return K; }", "warning 201"},
        {"f(a) { return a; }\nmain(){ return f(1, 2); }", "warning 202"},
        {"main(){ new x = 1; return 0 ? x : 2; }", "warning 205"},
        {"main(){ new x = 1; return 1 ? x : 2; }", "warning 206"},
        {"forward f();\nmain(){ return f(); }\nf() {}", "warning 209"},
        {"main(){ new x = 1; if (x = 2) return 1; return 0; }", "warning 211"},
        {"main(){ new a = 1, b = 2, c = 3, d = 4; return a == b & c == d; }", "warning 212"},
        {"main(){ new x = 1; return x + Float:1; }", "warning 213"},
        {"new g;\nmain(){ new g = 1; return g; }", "warning 219"},
        {"f(v[]) { return sizeof v; }\nmain(){ new a[2]; return f(a); }", "warning 224"},
        {"main(){ new x = 1; x = x; return x; }", "warning 226"},
        {"main(){ new a[2]; a[1] = a[1]; return a[0]; }", "warning 226"},
        {"new a[.x, .y] = [1, 2, 3];\nmain(){ return a.x; }", "warning 227"},
        {"new a[.x[2], .y] = [[1, 2, 3], 4];\nmain(){ return a.y; }", "warning 228"},
        {"main(){ new a[3]; return a{1}; }", "warning 229"},
        {"f(const t{}) { return t{0}; }\nmain(){ return f(''ab''); }", "warning 229"},
        {"new const n[2]{8} = [\"idle\", \"busy\"];\nf(const t{}) { return t{0}; }\nmain(){ return f(n[1]); }", ""},
        {"new v;\nnew v <s>;\nf() <s> { return v; }\nmain(){ state s; return f() + v; }", "warning 233"},
        {"#pragma deprecated use g\nf() { return 1; }\nmain(){ return f(); }", "warning 234"},
    };
    for (const Case& c : cases) {
        auto r = compile(c.script);
        // Searching for an empty string succeeds in any text, so these cases need a check of their
        // own: the compilation has to end with code 0.
        if (c.message[0] == '\0') {
            EXPECT_EQ(r.run.code, 0) << c.script << "\n" << r.run.errors;
            continue;
        }
        EXPECT_NE(r.run.errors.find(c.message), std::string::npos) << c.script << "\n" << r.run.errors;
        // Errors and fatal errors must also make the run fail. For warnings the exit code is left
        // unchecked.
        if (std::string(c.message).rfind("warning", 0) != 0) {
            EXPECT_EQ(r.run.code, 1) << c.script;
        }
    }
}

// An open array's size is unknown to a directive as well, but there it only selects code.
TEST(PawnExpressions, SizeofOfAnOpenArrayIsQuietInADirective) {
    // The same sizeof in ordinary code gives warning 224, as the table of messages shows. In the
    // directive it must stay silent, and the script must compile.
    auto r = compile("f(v[]) {\n#if sizeof v == 0\n  return 0;\n#endif\n}\nmain(){ new a[2]; return f(a); }\n");
    EXPECT_EQ(r.run.code, 0) << r.run.errors;
    EXPECT_EQ(r.run.errors.find("warning 224"), std::string::npos) << r.run.errors;
}

TEST(PawnExpressions, SelfAssignmentWithVariableIndexIsQuiet) {
    // The table of messages expects warning 226 for a[1] = a[1], where both sides are known to be
    // the same cell. With a variable as the index the warning must not appear.
    auto r = compile("main(){ new a[2], i = 1; a[i] = a[i]; return a[0]; }\n");
    EXPECT_EQ(r.run.errors.find("warning 226"), std::string::npos) << r.run.errors;
}

}  // namespace
