// Lowering one chain alone: from editor edges, or from steps after the rules the caller gives.
#include "stvcc/cfg/structure/LowerChain.h"

#include <gtest/gtest.h>

#include <map>

namespace stvcc::adapters {
namespace {

ast::Step step(std::string block, std::optional<std::string> uiId = std::nullopt) {
    ast::Step s;
    s.blockName = std::move(block);
    if (uiId) s.ui = ast::UiMetadata{*uiId, 1.0, 2.0};
    return s;
}

ast::Step jumpTo(std::string label) {
    ast::Step s = step("nop");
    s.fields.gotoTarget = std::move(label);
    return s;
}

ast::Chain chainOf(std::vector<ast::Step> steps, std::vector<ast::EditorChainEdge> edges = {}) {
    ast::Chain chain;
    chain.name = "c";
    chain.trigger.event = "device_start";
    chain.steps = std::move(steps);
    chain.edges = std::move(edges);
    return chain;
}

std::string lowered(const ast::Chain& chain, const ChainRules& rules = {}) {
    const auto result = lowerChain(chain, rules);
    if (result.isError()) return "error: " + result.error();
    // The steps are a look-up table without order: shown by id.
    const std::map<std::string, const ast::Step*> byId(result.value().stepsById.begin(),
                                                      result.value().stepsById.end());
    std::string out;
    for (const auto& [id, s] : byId) out += (out.empty() ? "" : " ") + id + "=" + s->blockName;
    return out;
}

constexpr DiagnosticCategory V = DiagnosticCategory::Validation;

// Rules that report what they are given, in order.
ChainRules reporting(Diagnostics found) {
    return [found](const ast::Chain&) { return found; };
}

const ChainRules NO_PROBLEM = reporting({});

TEST(LowerChain, ExplicitEdgesNeedOneEditorIdPerStep) {
    const std::vector<ast::EditorChainEdge> edges{{"a", "b", 0}};
    const char* refusal = "error: explicit CFG requires unique action identities";
    EXPECT_EQ(lowered(chainOf({step("set", "a"), step("set")}, edges)), refusal);
    EXPECT_EQ(lowered(chainOf({step("set", "a"), step("if", "a")}, edges), NO_PROBLEM), refusal);

    // The rules do not run on this road: a goto to nowhere is not reported.
    ast::Step lost = jumpTo("nowhere");
    lost.ui = ast::UiMetadata{"b", std::nullopt, std::nullopt};
    const ChainRules refusing = reporting({Diagnostic(Severity::Error, 1, "refused", V)});
    for (const ChainRules& rules : {ChainRules(), refusing}) {
        const auto result = lowerChain(chainOf({step("set", "a"), lost}, edges), rules);
        ASSERT_TRUE(result.isOk()) << result.error();
        EXPECT_EQ(result.value().graph.entry, "a");
        ASSERT_EQ(result.value().graph.edges.size(), 1u);
        EXPECT_EQ(lowered(chainOf({step("set", "a"), lost}, edges), rules), "a=set b=nop");
    }
}

TEST(LowerChain, StepsRoadReportsTheFirstProblem) {
    // The first error of the rules, before the lowering looks; their warnings do not stop it.
    const ast::Chain lost = chainOf({step("set"), jumpTo("L")});
    const Diagnostics found{Diagnostic(Severity::Warning, 1, "only a warning", V), Diagnostic(Severity::Error, 2, "first", V),
                            Diagnostic(Severity::Error, 3, "second", V)};
    EXPECT_EQ(lowered(lost, reporting(found)), "error: first");
    EXPECT_EQ(lowered(lost, reporting({found[0]})), "error: Unresolved label reference 'L' from node node_0_0_1");
    EXPECT_EQ(lowered(lost), "error: Unresolved label reference 'L' from node node_0_0_1");
    EXPECT_EQ(lowered(chainOf({step("set")}), reporting({found[0]})), "node_0_0_0=set");
}

TEST(LowerChain, StepsRoadKeysEveryStepByItsNode) {
    ast::Step condition = step("if", "ui-if");
    ast::Step nested = step("set", "ui-inner");
    nested.regionEnd = true;
    condition.fields.thenBranch = ast::Branch{std::vector<ast::Step>{nested}};
    condition.fields.label = "top";
    const ast::Chain chain = chainOf({condition, step("return")});

    const auto result = lowerChain(chain, NO_PROBLEM);
    ASSERT_TRUE(result.isOk()) << result.error();
    const LoweredChain& out = result.value();
    EXPECT_EQ(out.graph.pageId, "page_0");
    EXPECT_EQ(out.graph.pageName, "");
    EXPECT_EQ(out.graph.name, "c");
    EXPECT_EQ(lowered(chain, NO_PROBLEM), "node_0_0_0=if node_0_0_0_then_0=set node_0_0_1=return");

    // The chain's own steps, nested ones included.
    const ast::Step* top = out.stepsById.at("node_0_0_0");
    EXPECT_EQ(top, &chain.steps[0]);
    const auto& then = std::get<std::vector<ast::Step>>(*chain.steps[0].fields.thenBranch);
    EXPECT_EQ(out.stepsById.at("node_0_0_0_then_0"), &then[0]);

    // Flat: no control flow and no spans, placement and the region mark kept.
    const ast::Step flatTop = flatStep(*top);
    EXPECT_FALSE(flatTop.fields.thenBranch || flatTop.fields.label);
    EXPECT_EQ(flatTop.ui->id, "ui-if");
    EXPECT_NE(flatTop, condition);
    const ast::Step flatInner = flatStep(then[0]);
    EXPECT_EQ(flatInner, nested);
    EXPECT_TRUE(flatInner.regionEnd);
    EXPECT_EQ(flatInner.ui->x, 1.0);
}

TEST(LowerChain, ExceptionsBecomeTheError) {
    // A parameter text that must be JSON-quoted is not valid UTF-8.
    ast::Step bad = step("set", "a");
    bad.params["text"] = std::string("$\xff");
    for (const auto& edges : {std::vector<ast::EditorChainEdge>{}, std::vector<ast::EditorChainEdge>{{"a", "a", 0}}}) {
        const auto result = lowerChain(chainOf({bad}, edges), {});
        ASSERT_TRUE(result.isError());
        EXPECT_NE(result.error().find("UTF-8"), std::string::npos) << result.error();
    }
}

}  // namespace
}  // namespace stvcc::adapters
