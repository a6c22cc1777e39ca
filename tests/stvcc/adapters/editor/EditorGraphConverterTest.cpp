// Tests of the editor-graph converter: the mode it writes, mapping integrity warnings, the diagnostics' order.
#include <gtest/gtest.h>

#include <functional>

#include "stvcc/adapters/editor/EditorGraphConverter.h"
#include "stvcc/cfg/CfgLowering.h"
#include "tests/stvcc/adapters/editor/EditorFixturePrograms.h"
#include "tests/stvcc/twc/ParserTestSupport.h"

namespace stvcc::adapters::editor {
namespace {

using twc::testing::dumpDiagnostics;

// The real lowering, with its result edited before the converter sees it.
class EditedLowering : public ports::ICfgLoweringWithMappings {
public:
    // With no edit the lowering's result passes through unchanged. Tests pass an edit to create
    // mappings that are incomplete or too large.
    explicit EditedLowering(std::function<void(ports::LoweringWithMappingsResult&)> edit = {}) : m_edit(std::move(edit)) {}

    // Runs a new CfgLowering on each call, then lets the edit change the result in place. The
    // check before the call is needed because calling an empty std::function throws.
    ports::LoweringWithMappingsResult lowerWithMappings(const ast::Program& program) override {
        ++calls;
        auto lowered = CfgLowering().lowerWithMappings(program);
        if (m_edit) m_edit(lowered);
        return lowered;
    }

    // Lets a test prove that the lowering was not used.
    int calls = 0;

private:
    std::function<void(ports::LoweringWithMappingsResult&)> m_edit;
};

// Flat mode must give the same text as buildFlatGraph and report nothing, even though the program
// has a jump to a missing label that the lowering would warn about.
TEST(EditorGraphConverter, FlatModeWritesTheFlatDocumentWithoutLowering) {
    EditedLowering lowering;
    // Given by address, so the lowering has to outlive the converter; its call count is read again
    // below.
    const EditorGraphConverter converter(&lowering);
    const ToEditorGraphResult result = converter.toEditorGraph(testing::labelsProgram(), EditorGraphMode::Flat);
    EXPECT_TRUE(result.editable);
    EXPECT_EQ(result.graphKind, "flat");
    EXPECT_EQ(dumpDiagnostics(result.diagnostics), "");
    EXPECT_EQ(lowering.calls, 0);
    std::vector<Diagnostic> diagnostics;
    EXPECT_EQ(result.graphJson, converter.buildFlatGraph(testing::labelsProgram(), diagnostics));
}

// Runs structured mode with a supplied lowering, with none, and with a mode value cast from 2, and
// expects the same document and diagnostics from the three. The last run shows that this unnamed
// mode is taken as structured rather than refused.
TEST(EditorGraphConverter, EveryOtherModeIsStructuredWithTheConvertersOrADefaultLowering) {
    const ast::Program program = testing::labelsProgram();
    CfgLowering lowering;
    const ToEditorGraphResult own = EditorGraphConverter(&lowering).toEditorGraph(program, EditorGraphMode::Structured);
    const ToEditorGraphResult byDefault = EditorGraphConverter().toEditorGraph(program, EditorGraphMode::Structured);
    const ToEditorGraphResult other = EditorGraphConverter().toEditorGraph(program, static_cast<EditorGraphMode>(2));
    // Pointers avoid copying the results. For 'own' the last two checks compare it with itself, so
    // its flag and kind are what count there.
    for (const ToEditorGraphResult* result : {&own, &byDefault, &other}) {
        EXPECT_TRUE(result->editable);
        EXPECT_EQ(result->graphKind, "structured");
        EXPECT_EQ(result->graphJson, own.graphJson);
        EXPECT_EQ(dumpDiagnostics(result->diagnostics), dumpDiagnostics(own.diagnostics));
    }
}

TEST(EditorGraphConverter, ChainByChainLoweringWritesWhatTheWholeProgramsLoweringWrites) {
    // Two pages, so node ids and jumps name other page and chain indexes than the first; labels
    // left unresolved on both, and a trigger the writer reports on, so that the lowering's
    // warnings of later chains still come before the writer's of earlier ones.
    ast::Program program = testing::labelsProgram();
    ast::Chain reported;
    reported.name = "reported";
    reported.trigger.event = "incoming_command";
    // The parameter name 'event' clashes with one the editor graph reserves, which yields the 514
    // diagnostic.
    reported.trigger.params["event"] = std::string("x");
    reported.steps = {testing::makeStep("set")};
    // Inserting at the front moves 'flow' from chain 0 to chain 1, so its step 8 is node_0_1_8 in
    // the expected text.
    program.pages.front().chains.insert(program.pages.front().chains.begin(), reported);
    // Takes a blank chain, then copies of 'quiet' and 'flow' from the first page. 'flow' lands at
    // index 2, hence node_1_2_8. The copies are complete before push_back can move the pages they
    // come from.
    program.pages.push_back({"Second", {ast::Chain{}, program.pages.front().chains.back(), program.pages.front().chains[1]}});
    program.pages.back().chains.front().name = "empty";

    CfgLowering lowering;
    const ToEditorGraphResult whole = EditorGraphConverter(&lowering).toEditorGraph(program, EditorGraphMode::Structured);
    EditorGraphConverter byChain;
    // This converter has no lowering supplied and is given a source size before it converts; its
    // output must equal that of the converter with one.
    byChain.setSourceSize(64);
    const ToEditorGraphResult chained = byChain.toEditorGraph(program, EditorGraphMode::Structured);
    EXPECT_EQ(chained.graphJson, whole.graphJson);
    EXPECT_EQ(dumpDiagnostics(chained.diagnostics), dumpDiagnostics(whole.diagnostics));
    // Both lowering warnings come first, although the second concerns a later page than the
    // writer's messages about 'reported' and 'Main'.
    EXPECT_EQ(dumpDiagnostics(chained.diagnostics),
              "w1004 Unresolved label reference 'Y' from node node_0_1_8 | "
              "w1004 Unresolved label reference 'Y' from node node_1_2_8 | "
              "514 Trigger parameter 'event' of chain 'reported' has a name the editor graph reserves; it is left out | "
              "w515 Structured form of chain 'flow' on page 'Main' would change its control flow; the chain is written flat | "
              "w515 Structured form of chain 'flow' on page 'Second' would change its control flow; the chain is written flat");
}

// One chain of `count` plain steps.
ast::Program straightProgram(std::size_t count) {
    ast::Program program;
    ast::Chain chain;
    chain.name = "c";
    // The steps are identical copies, so their nodes differ by index alone: a count of 7 gives
    // node_0_0_0 to node_0_0_6.
    chain.steps.assign(count, testing::makeStep("set"));
    program.pages.push_back({"P", {chain}});
    return program;
}

TEST(EditorGraphConverter, AnIncompleteMappingIsOneWarningAndTheDocumentIsStillWritten) {
    // Two of the seven nodes lose their step, yet the expected text names just the first,
    // node_0_0_3: gaps are not reported one by one.
    EditedLowering lowering([](ports::LoweringWithMappingsResult& lowered) {
        lowered.nodeToStep.erase("node_0_0_3");
        lowered.nodeToStep.erase("node_0_0_5");
    });
    const ast::Program program = straightProgram(7);
    const ToEditorGraphResult result = EditorGraphConverter(&lowering).toEditorGraph(program, EditorGraphMode::Structured);
    EXPECT_TRUE(result.editable);
    EXPECT_EQ(result.graphKind, "structured");
    EXPECT_FALSE(result.graphJson.empty());
    EXPECT_EQ(dumpDiagnostics(result.diagnostics),
              "w500 CFG mapping integrity: node 'node_0_0_3' has no Step* mapping; falling back to flat AST steps");
}

// Edits one lowering result in stages, each check building on the edits before it, so their order
// matters.
TEST(EditorGraphConverter, MappingIntegrityCountsEntriesAgainstNodes) {
    // Joins the returned flag and the diagnostics in one string: "1 " means complete with nothing
    // reported.
    auto check = [](const ports::LoweringWithMappingsResult& lowered) {
        std::vector<Diagnostic> diagnostics;
        const bool complete = EditorGraphConverter::validateMappingIntegrity(lowered, diagnostics);
        return std::to_string(complete) + " " + dumpDiagnostics(diagnostics);
    };
    const ast::Program program = straightProgram(7);
    ports::LoweringWithMappingsResult lowered = CfgLowering().lowerWithMappings(program);
    EXPECT_EQ(check(lowered), "1 ");
    // Seven nodes now have eight entries. The nodes are still mapped, so the count is what gives
    // the fault away.
    lowered.nodeToStep.emplace("node_of_nothing", nullptr);
    EXPECT_EQ(check(lowered), "0 w500 CFG mapping integrity: nodeStepMapping size (8) differs from total nodes (7); "
                              "falling back to flat AST steps");
    // Back to seven entries for seven nodes, but one of them is the stray. Equal counts must not
    // hide that node_0_0_6 has no entry.
    lowered.nodeToStep.erase("node_0_0_6");
    EXPECT_EQ(check(lowered), "0 w500 CFG mapping integrity: node 'node_0_0_6' has no Step* mapping; falling back to flat AST steps");

    // No nodes and no entries make a complete mapping; one stray entry is then enough to break it.
    ports::LoweringWithMappingsResult empty;
    EXPECT_EQ(check(empty), "1 ");
    empty.nodeToStep.emplace("stray", nullptr);
    EXPECT_EQ(check(empty), "0 w500 CFG mapping integrity: nodeStepMapping size (1) differs from total nodes (0); "
                            "falling back to flat AST steps");
}

// A single program sets off one diagnostic in each stage, so the expected text shows the order of
// the stages.
TEST(EditorGraphConverter, DiagnosticsComeFromTheLoweringTheIntegrityCheckAndTheWriterInThatOrder) {
    ast::Program program;
    ast::Chain chain;
    chain.name = "c";
    chain.trigger.event = "incoming_command";
    chain.trigger.params["event"] = std::string("x");
    ast::Step jump = testing::makeStep("nop");
    // No step has this label. The jump is step 1, so the lowering warns about node_0_0_1.
    jump.fields.gotoTarget = "nowhere";
    chain.steps = {testing::makeStep("set"), jump};
    program.pages.push_back({"P", {chain}});
    // Adds a third entry to the mapping of two nodes, which fails the count in the integrity
    // check.
    EditedLowering lowering([](ports::LoweringWithMappingsResult& lowered) { lowered.nodeToStep.emplace("extra", nullptr); });
    const ToEditorGraphResult result = EditorGraphConverter(&lowering).toEditorGraph(program, EditorGraphMode::Structured);
    EXPECT_EQ(dumpDiagnostics(result.diagnostics),
              "w1004 Unresolved label reference 'nowhere' from node node_0_0_1 | "
              "w500 CFG mapping integrity: nodeStepMapping size (3) differs from total nodes (2); falling back to flat AST steps | "
              "514 Trigger parameter 'event' of chain 'c' has a name the editor graph reserves; it is left out");
}

}  // namespace
}  // namespace stvcc::adapters::editor
