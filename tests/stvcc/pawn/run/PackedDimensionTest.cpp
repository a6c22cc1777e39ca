// A size in braces counts bytes rounded up to whole cells wherever it is written: on a
// variable, a parameter, a parameter's default, a forward-declared result and a state
// variable. Rows of packed arrays and runs of zero cells keep their place in the data. Each
// script runs at every optimisation and debug level.
#include <gtest/gtest.h>

#include <string>

#include "tests/stvcc/pawn/run/ScriptRun.h"

namespace {

using pawnrun::Script;

const Script kScripts[] = {
    {"SizeofOfPackedParameter", R"(f(const k{8}) return sizeof k;
g(const t[]{8}) return sizeof t[];
main() {
    new key{8} = "cat";
    new rows[3]{8};
    printi(f("abc"));
    printi(f(key));
    printi(g(rows));
    printi(sizeof key);
})",
     "2\n2\n2\n2\n"},

    {"PackedArgumentOfTheSameSize", R"(f(const k{8}) return k{0};
h(const k{4}) return k{3};
g(const t[]{8}) return t[1]{2};
main() {
    new key{8} = "cat";
    new word{4} = "dog";
    new t[2]{8} = ["ab", "xyz"];
    printi(f(key));
    printi(h(word));
    printi(g(t));
})",
     "99\n0\n122\n"},

    {"CharacterIndexUpToTheLastByte", R"(f(const k{8}, i) return k{7} + k{i};
main() {
    new key{8} = "abcdefg";
    printi(f(key, 6));
})",
     "103\n"},

    {"SizeofDefaultOfPackedParameter", R"(f(const k{8}, n = sizeof k) return n;
main() {
    new key{8};
    printi(f(key));
})",
     "2\n"},

    {"ForwardDeclaredPackedResult", R"(forward name_of{8}(v);
main() {
    new s{8};
    s = name_of(1);
    prints(s);
    prints(name_of(0));
}
name_of(v) {
    new s{8} = "idle";
    if (v)
        s = "driving";
    return s;
})",
     "driving\nidle\n"},

    {"PackedDefault", R"(f(s{8} = "ab") {
    s{1} = 'x';
    prints(s);
    return sizeof s;
}
main() {
    printi(f());
    printi(f());
})",
     "ax\n2\nax\n2\n"},

    {"StringDefaultsThatFillTheirParameters", R"(f(const k{12} = "hello world") {
    prints(k);
    return sizeof k;
}
g(const k[12] = ''hello world'') {
    prints(k);
    return sizeof k;
}
main() {
    printi(f());
    printi(g());
})",
     "hello world\n3\nhello world\n12\n"},

    {"SortOfPackedRowsThroughAParameter", R"(strless(const a{}, const b{}) {
    new i = 0;
    while (a{i} != 0 && a{i} == b{i})
        i++;
    return a{i} < b{i};
}
sortrows(t[]{8}, n = sizeof t) {
    for (new i = 1; i < n; i++)
        for (new j = i; j > 0 && strless(t[j], t[j - 1]); j--) {
            new tmp{8};
            tmp = t[j];
            t[j] = t[j - 1];
            t[j - 1] = tmp;
        }
}
main() {
    new t[5]{8} = ["pear", "apple", "fig", "banana", "apricot"];
    sortrows(t);
    for (new i = 0; i < sizeof t; i++)
        prints(t[i]);
})",
     "apple\napricot\nbanana\nfig\npear\n"},

    {"PackedStateVariable", R"(new v{8} <busy>;
main() {
    state busy;
    f();
}
f() <busy> {
    v = "work";
    prints(v);
    printi(sizeof v);
})",
     "work\n2\n"},

    {"PackedFieldOfAParameter", R"(f(const r[.name{8}, .id]) return sizeof r.name * 10 + r.id;
main() {
    new r[.name{8}, .id] = ["cat", 7];
    printi(f(r));
})",
     "27\n"},

    // Rows of a packed array exactly one cell long, global and local.
    {"PackedRowsOfOneCell", R"(new g[2]{4} = ["ab", "cd"];
main() {
    new s[2]{4} = ["ef", "gh"];
    prints(g[0]);
    prints(g[1]);
    prints(s[0]);
    prints(s[1]);
    printi(sizeof g[]);
    printi(g[1]{1} + s[1]{1});
})",
     "ab\ncd\nef\ngh\n1\n204\n"},

    // Zeros written as a count keep their place between the values around them.
    {"StaticAndGlobalArraysWithRunsOfZeros", R"(new g[40] = [1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3];
new h[3][20] = [[1], [0, 2], [3]];
f() {
    static s[1000];
    static t[30] = [0, 0, 0, 0, 0, 0, 0, 0, 0, 9];
    s[999] += 1;
    return s[0] + s[999] * 100 + t[9] * 10000 + t[29];
}
main() {
    f();
    printi(f());
    printi(g[1] + g[12] * 10 + g[39] * 100);
    printi(h[1][1] * 10 + h[2][0] + h[2][19]);
})",
     "90200\n32\n23\n"},

    // A static's zeros keep their place among the strings and other statics of its function,
    // also after a function that nothing calls left its data out.
    {"StaticArraysAmongTheLiteralsOfTheirFunction", R"(unused() {
    static u[50] = [7];
    prints("never");
    return u[0];
}
f(k) {
    prints("before");
    static s[100];
    static p{8} = "ab";
    static t[3][40];
    static x;
    prints("after");
    s[99] += k;
    t[2][39] += 2 * k;
    x += 1;
    p{1} = 'c';
    prints(p);
    return s[99] * 1000 + t[2][39] * 10 + x + t[0][0] + s[0];
}
g() {
    static s[2][3] = [[1, 2, 3], [4]];
    static w[60] = [5, 0, 0, 6];
    return s[1][0] * 1000 + s[1][2] * 100 + w[3] * 10 + w[59];
}
main() {
    f(1);
    printi(f(2));
    printi(g());
})",
     "before\nafter\nac\nbefore\nafter\nac\n3062\n4060\n"},
};

class PackedDimensionTest : public ::testing::TestWithParam<Script> {};

TEST_P(PackedDimensionTest, PrintsWhatTheLanguageSays) {
    pawnrun::expectOutput(GetParam(), pawnrun::everyBuild());
}

INSTANTIATE_TEST_SUITE_P(Table, PackedDimensionTest, ::testing::ValuesIn(kScripts), pawnrun::scriptName);

// Bytes are rounded to cells of the cell size chosen.
TEST(PackedDimensionCellSizes, ParameterSizeFollowsTheCellSize) {
    const char* source = R"(f(const k{8}) return sizeof k;
main() {
    new key{8} = "cat";
    printi(f(key));
})";
    EXPECT_EQ(pawnrun::runScript(source, {{"-O3", "-C16"}}).text(), "4\n");
    EXPECT_EQ(pawnrun::runScript(source, {{"-O3", "-C64"}}).text(), "1\n");
}

// What a packed size on a parameter or result refuses or warns about, counted in cells.
TEST(PackedDimensionMessages, SizesAreComparedInCells) {
    struct Case {
        const char* script;
        const char* message;   // empty: compiles without a message
    };
    const Case cases[] = {
        {"f(const k{8}) return k{8};\nmain() { new key{8}; return f(key); }", "error 32"},
        {"f(const k{8}) return k{20};\nmain() { new key{8}; return f(key); }", "error 32"},
        {"f(const k{8}) return k{0};\nmain() { new key{12}; return f(key); }", "error 47"},
        {"f(const k{8}) return k{0};\nmain() { return f(\"abcdefgh\"); }", "error 47"},
        {"g(const t[]{8}) return t[0]{0};\nmain() { new t[2]{12}; return g(t); }", "error 47"},
        {"forward r{8}();\nr() { new s{12}; return s; }\nmain() { new s{8}; s = r(); return s{0}; }", "error 47"},
        {"f(s{8} = ''ab'') return s{0};\nmain() { return f(); }", "warning 229"},
        {"f(s{8} = \"ab\") return s{0};\nmain() { return f(); }", ""},
        {"f(const k{8}) return k{0};\nmain() { new key{5}; return f(key); }", ""},
        {"native n(const s{8});\nmain() { new key{8}; n(key); }", ""},
        {"native n(const s{8});\nmain() { new key{9}; n(key); }", "error 47"},
        {"f(const k{0x7FFFFFFFFFFFFFFF}) return k{0};\nmain() { new a{4}; return f(a); }", "error 9"},
        {"forward f(const k{8});\nf(const k{5}) return k{0};\nmain() { new key{8}; return f(key); }", ""},
        // A result is packed or not as its declaration says, forward, native or by its return.
        {"forward r{8}();\nr() { new s{8} = \"ab\"; return s; }\nmain() { new s{8}; s = r(); return s{0}; }", ""},
        {"forward r{8}();\nr() { new s{8} = \"ab\"; return s; }\nmain() { new s[2]; s = r(); return s[0]; }",
         "warning 229"},
        {"forward r[2]();\nr() { new s[2] = [1, 2]; return s; }\nmain() { new s[2]; s = r(); return s[0]; }", ""},
        {"forward r[2]();\nr() { new s[2] = [1, 2]; return s; }\nmain() { new s{8}; s = r(); return s{0}; }",
         "warning 229"},
        {"native r{9}();\nmain() { new s{9}; s = r(); return s{0}; }", ""},
        {"native r{9}();\nmain() { new s[3]; s = r(); return s[0]; }", "warning 229"},
        {"native r[3]();\nmain() { new s[3]; s = r(); return s[0]; }", ""},
        {"native r[3]();\nmain() { new s{9}; s = r(); return s{0}; }", "warning 229"},
        {"main() { new s{8}; s = r(); return s{0}; }\nr() { new s{8} = \"ab\"; return s; }", ""},
        {"main() { new s[2]; s = r(); return s[0]; }\nr() { new s{8} = \"ab\"; return s; }", "warning 229"},
        {"main() { new s[2]; s = r(); return s[0]; }\nr() { new s[2] = [1, 2]; return s; }", ""},
        {"main() { new s{8}; s = r(); return s{0}; }\nr() { new s[2] = [1, 2]; return s; }", "warning 229"},
        // A default must fit its parameter as an initialiser fits its variable.
        {"f(const k{5} = \"hello world\") return sizeof k;\nmain() return f();", "error 18"},
        {"f(const k[5] = ''hello world'') return sizeof k;\nmain() return f();", "error 18"},
        {"forward f(const k{5} = \"hello world\");\nf(const k{5}) return k{0};\nmain() return f();", "error 18"},
        {"f(const k{12} = \"hello world\") return sizeof k;\nmain() return f();", ""},
        {"f(const k[12] = ''hello world'') return sizeof k;\nmain() return f();", ""},
    };
    for (const Case& c : cases) {
        pawntest::RunResult r = pawnrun::compileScript(c.script, {{"-O1"}});
        if (c.message[0] == '\0') {
            EXPECT_EQ(r.code, 0) << c.script << "\n" << r.errors;
            EXPECT_EQ(r.errors.find("warning"), std::string::npos) << c.script << "\n" << r.errors;
            continue;
        }
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.script << "\n" << r.errors;
        if (std::string(c.message).rfind("error", 0) == 0)
            EXPECT_EQ(r.code, 1) << c.script;
    }
}

}  // namespace
