// Tests of which labels count as the front end's numbered loop labels.
#include "stvcc/ast/LoopLabel.h"

#include <gtest/gtest.h>

namespace stvcc::ast {
namespace {

TEST(LoopLabel, NumberedLoopLabelsAreTheFrontEndsOwn) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"_loop_0", true},   {"_loop_12", true},  {"_loop_007", true}, {"_loop_", false},
        {"_loop_1 ", false}, {"_loop_1a", false}, {"loop_1", false},   {"_loop_-1", false},
        {"_Loop_1", false},  {"", false},
    };
    for (const auto& [label, numbered] : cases) EXPECT_EQ(isNumberedLoopLabel(label), numbered) << label;
}

}  // namespace
}  // namespace stvcc::ast
