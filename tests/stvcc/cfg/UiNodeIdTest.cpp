// Tests of editor node ids and their hash against ids stored by the editor.
#include "stvcc/UiNodeId.h"

#include <gtest/gtest.h>

namespace stvcc {
namespace {

TEST(MakeUiNodeId, MatchesStoredEditorIds) {
    struct Row {
        const char* page;
        const char* chain;
        const char* path;
        std::uint64_t hash;
        const char* id;
    };
    // One row per length class of the hash (short, 4-8, 9-16, 17-32, 33-64, over 64 bytes).
    const Row rows[] = {
        {"", "", "0", 0x116720611e297cf9ULL, "1e297cf9"},
        {"", "C", "0", 0x9e917260d9710d16ULL, "d9710d16"},
        {"a", "b", "0", 0x0788952a6b3801fcULL, "6b3801fc"},
        {"Main", "Start", "0", 0x20983584615387caULL, "615387ca"},
        {"P", "C", "0_then_1_else_2", 0xcd5b15fe3a2dc768ULL, "3a2dc768"},
        {"page one", "chain seventeen", "3_then_0", 0x3ff772680dcd9202ULL, "0dcd9202"},
        {"Strategy page", "The main chain of the program", "12_else_3_then_1", 0x27159ddd0932c250ULL, "0932c250"},
        {"A long page name for testing", "A very long chain name that goes on and on", "4_then_2_else_1_then_0",
         0x4139a05c7d43fd80ULL, "7d43fd80"},
    };
    for (const Row& row : rows) {
        const std::string joined = std::string(row.page) + "|" + row.chain + "|" + row.path;
        EXPECT_EQ(uiNodeHash64(joined), row.hash) << joined;
        EXPECT_EQ(makeUiNodeId(row.page, row.chain, row.path), row.id) << joined;
    }
}

TEST(MakeUiNodeId, EmptyInputHashesToConstant) { EXPECT_EQ(uiNodeHash64(""), 0x9ae16a3b2f90404fULL); }

}  // namespace
}  // namespace stvcc
