// Tests of counting a chain's actions through branches against the image limit.
#include "stvcc/ast/ImageLimits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stvcc::ast {
namespace {

Step stepOf(const std::string& block) {
    Step step;
    step.blockName = block;
    return step;
}

// A chain of `actions` counted steps: most at top level, the last few in then and else bodies,
// among steps that never count ("nop" and blocks the schema leaves out of the image; "sat" is
// spelt like "set" but for one inner letter, and follows each of them).
Chain chainOf(std::size_t actions) {
    Chain chain;
    chain.steps.reserve(actions + actions / 2 + 3);
    for (std::size_t i = 0; i + 2 < actions; ++i) {
        chain.steps.push_back(stepOf(i % 2 == 0 ? "set" : "not_in_schema"));
        if (i % 2 == 0) chain.steps.push_back(stepOf("sat"));
    }
    chain.steps.push_back(stepOf("nop"));
    chain.steps.push_back(stepOf("hidden"));
    Step branching = stepOf("if");
    branching.fields.thenBranch = Branch(std::vector<Step>{stepOf("nop"), stepOf("set")});
    branching.fields.elseBranch = Branch(std::vector<Step>{stepOf("hidden")});
    if (actions >= 2) chain.steps.push_back(std::move(branching));
    return chain;
}

TEST(ImageLimits, ActionsAreCountedThroughBranchesAndOnlyForImageBlocks) {
    schema::Schema schema;
    schema.blocks["set"] = schema::BlockDef{};
    schema.blocks["if"] = schema::BlockDef{};
    schema.blocks["hidden"].skipInBinary = true;
    schema.blocks["sat"].skipInBinary = true;

    struct Case {
        std::size_t secondChainActions;
        bool breach;
    };
    for (const Case& row : {Case{MAX_CHAIN_ACTIONS, false}, Case{MAX_CHAIN_ACTIONS + 1, true}}) {
        Program program;
        program.pages.push_back(Page{"", {chainOf(3)}});
        program.pages.push_back(Page{"p", {chainOf(row.secondChainActions)}});
        const auto breach = findImageLimitBreach(program, schema);
        ASSERT_EQ(breach.has_value(), row.breach) << row.secondChainActions;
        if (breach) {
            EXPECT_EQ(codeNumber(breach->code), IMAGE_LIMIT_ERROR);
            EXPECT_EQ(breach->message, "chain 2 has 65536 actions; a chain holds at most 65535");
        }
    }
}

}  // namespace
}  // namespace stvcc::ast
