// Global data of any size: runs of zero cells read back as zeros beside their initialised
// neighbours without the assembler text growing with them, and data the image header cannot
// point to is refused before a cell of it is filled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/stvcc/pawn/expr/ExprRun.h"

using exprtest::compile;
using exprtest::dataCells;

namespace {

TEST(PawnDataSize, ZeroRunsReadBackBesideTheirNeighbours) {
    const auto r = compile(
        "new a[100000];\nnew b = 7;\nnew d[4] = [1, 2];\n"
        "f(){ static s[3]; return s[2]; }\nmain(){ return a[99999] + b + d[3] + f(); }\n",
        true);
    ASSERT_EQ(r.run.code, 0) << r.run.errors;
    const std::vector<std::uint32_t> cells = dataCells(r.run.image);
    ASSERT_EQ(cells.size(), 100000U + 1 + 4 + 3);
    EXPECT_TRUE(std::all_of(cells.begin(), cells.begin() + 100000, [](std::uint32_t c) { return c == 0; }));
    EXPECT_EQ(std::vector<std::uint32_t>(cells.begin() + 100000, cells.end()),
              (std::vector<std::uint32_t>{7, 1, 2, 0, 0, 0, 0, 0}));
    // Written cell by cell, the array alone would take some 900 KB of text.
    EXPECT_LT(r.assembly.size(), 4096U);
}

TEST(PawnDataSize, DataBeyondTheImageIsRefusedAtOnce) {
    struct Case {
        const char* name;
        const char* script;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"one array", "new a[0x3FFFFFFF];\nmain(){ return a[1]; }\n", {}},
        {"two arrays together", "new a[0x10000000];\nnew b[0x10000000];\nmain(){ return a[1] + b[1]; }\n", {}},
        {"an initialised array", "new a[0x3FFFFFFF] = [1, ...];\nmain(){ return a[1]; }\n", {}},
        {"a static local array", "f(){ static s[0x3FFFFFFF]; return s[1]; }\nmain(){ return f(); }\n", {}},
        {"a stack the header cannot reach", "main(){ return 1; }\n", {"-S=600000000"}},
    };
    for (const Case& c : cases) {
        const auto r = compile(c.script, false, c.options);
        EXPECT_EQ(r.run.code, 1) << c.name;
        EXPECT_NE(r.run.errors.find("fatal error 105"), std::string::npos) << c.name << ": " << r.run.errors;
        EXPECT_TRUE(r.run.image.empty()) << c.name;
    }
}

}  // namespace
