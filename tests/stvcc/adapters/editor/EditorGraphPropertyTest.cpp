// Whatever labels, jumps and branches a chain has, its editor graph in either mode reads back to a
// chain with the same flow.
#include <gtest/gtest.h>

#include <random>

#include "stvcc/adapters/editor/ChainFlowView.h"
#include "stvcc/adapters/editor/EditorGraphConverter.h"
#include "stvcc/cfg/CfgLowering.h"
#include "tests/stvcc/twc/ParserTestSupport.h"
#include "tests/stvcc/twc/printer/StepBuilders.h"

namespace stvcc::adapters::editor {
namespace {

using Steps = std::vector<ast::Step>;

// Random step lists of the shapes the editor graph holds: a "goto" block jumps where its label
// parameter says and has no branches, and a "return" takes no jump.
class RandomSteps {
public:
    // The seed fixes the engine's whole sequence, so a failing chain can be built again from the
    // number in the test's trace.
    explicit RandomSteps(unsigned seed) : m_random(seed) {}

    // Gives zero to seven steps, so an empty chain and empty branches also occur. The depth is the
    // number of further list levels the branches may open: from list(2), branches may hold
    // list(1), and those list(0), whose own branches can only be labels. That ends the recursion.
    Steps list(int depth) {
        Steps steps(pick(7));
        for (auto& step : steps) step = this->step(depth);
        return steps;
    }

private:
    // Both ends are included: pick(n) has n + 1 outcomes, so pick(6) indexes a table of seven and
    // pick(2) == 0 holds one time in three. A table that grows or shrinks needs its bound changed
    // with it.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(m_random); }

    // Labels for steps, jumps and branches are drawn independently from this small set, so a chain
    // can repeat a label or jump to one that no step carries.
    std::string label() {
        static const char* const LABELS[] = {"A", "B", "C", "_loop_1", "_loop_1_end", "_loop_2", "D_end"};
        return LABELS[pick(6)];
    }

    // With depth left, two of three branches are nested lists and the rest name a label to jump
    // to.
    ast::Branch branch(int depth) {
        if (depth > 0 && pick(2) != 0) return list(depth - 1);
        return label();
    }

    ast::Step step(int depth) {
        static const char* const BLOCKS[] = {"nop", "if", "wait_until", "delay", "set", "return", "goto"};
        // The condition is filled in whatever the block turns out to be, since only the name is
        // replaced below.
        ast::Step step = twc::testing::ifStep("x", pick(1) == 0 ? "LT" : "GT", static_cast<std::int32_t>(pick(3)));
        step.blockName = BLOCKS[pick(6)];
        if (pick(2) == 0) step.fields.label = label();
        if (step.blockName == "goto") {
            step.params = {{"label", label()}};
            // The target is held twice, as the parameter and as the jump field, and both must name
            // the same label. The early return keeps a "goto" free of branches.
            step.fields.gotoTarget = std::get<std::string>(step.params["label"]);
            return step;
        }
        if (step.blockName != "return" && pick(3) == 0) step.fields.gotoTarget = label();
        if (pick(2) == 0) step.fields.thenBranch = branch(depth);
        if (pick(3) == 0) step.fields.elseBranch = branch(depth);
        return step;
    }

    std::mt19937 m_random;
};

TEST(EditorGraphProperty, RandomChainsReadBackToTheirFlowInBothModes) {
    const EditorGraphConverter converter;
    int writtenFlat = 0;
    for (unsigned seed = 0; seed < 150; ++seed) {
        ast::Program program;
        program.name = "random";
        ast::Chain chain;
        chain.name = "c";
        chain.trigger.event = "device_start";
        chain.steps = RandomSteps(seed).list(2);
        program.pages.push_back({"P", {chain}});
        const cfg::Graph original = CfgLowering().lower(program);
        for (const EditorGraphMode mode : {EditorGraphMode::Structured, EditorGraphMode::Flat}) {
            SCOPED_TRACE(std::to_string(seed) + (mode == EditorGraphMode::Flat ? " flat" : " structured"));
            ToEditorGraphResult exported;
            // The result is declared outside because the macro runs its statement in a scope of
            // its own.
            ASSERT_NO_THROW(exported = converter.toEditorGraph(program, mode));
            for (const auto& diagnostic : exported.diagnostics) {
                // The comparison adds 0 or 1 for each diagnostic, over the exports of both modes.
                writtenFlat += codeNumber(diagnostic.code) == STRUCTURED_FALLBACK_CODE;
            }
            const FromFlowGraphResult imported = converter.fromEditorGraph(exported.graphJson, schema::Schema());
            ASSERT_TRUE(imported.ok) << twc::testing::dumpDiagnostics(imported.diagnostics);
            const cfg::Graph reread = CfgLowering().lower(imported.program);
            // Stops the test here if the count is wrong, because the next check indexes the first
            // chain.
            ASSERT_EQ(reread.chains.size(), 1u);
            EXPECT_TRUE(sameChainFlow(original.chains[0], reread.chains[0]))
                << twc::testing::dumpSteps(program.pages[0].chains[0].steps) << "\n"
                << twc::testing::dumpSteps(imported.program.pages[0].chains[0].steps);
        }
    }
    // Most random chains have a structured form; the rest are written flat with a warning.
    EXPECT_LT(writtenFlat, 50);
    // Puts the count into the test report, so a drift towards the limit shows before the check
    // fails.
    RecordProperty("written flat", writtenFlat);
}

}  // namespace
}  // namespace stvcc::adapters::editor
