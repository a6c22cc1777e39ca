// Tests of program records: step equality, control-flow queries and scalar value widening.
#include "stvcc/ast/Program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace stvcc::ast {
namespace {

Step makeStep(std::string block) {
    Step step;
    step.blockName = std::move(block);
    return step;
}

TEST(StepEquality, IgnoresPlacementSpansAndRegionEnd) {
    Step a = makeStep("set");
    a.params["var"] = Ref{RefKind::Global, "x"};
    // b starts as a full copy, so the three edits below are the only differences and the
    // comparison must skip each of them.
    Step b = a;
    b.ui = UiMetadata{"n1", 1.0, 2.0};
    b.location.statementSpan = Span{"f.twc", 0, 3, 1, 1, 1, 4};
    b.regionEnd = true;
    EXPECT_EQ(a, b);
}

TEST(StepEquality, BranchAlternativesNeverMatch) {
    Step jump = makeStep("nop");
    jump.fields.gotoTarget = "L";
    Step nested = makeStep("if");
    nested.fields.thenBranch = Branch{std::vector<Step>{jump}};
    Step labelled = makeStep("if");
    // Both steps have a thenBranch, but one holds a step list and the other a label. The label is
    // the same "L" the nested step jumps to, and still the branches differ, because the active
    // alternative is part of the comparison.
    labelled.fields.thenBranch = Branch{std::string("L")};
    EXPECT_NE(nested, labelled);
}

TEST(StepEquality, ValuesCompareByAlternativeAndContent) {
    struct Row {
        const char* name;
        Value left;
        Value right;
        bool equal;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Floats follow the usual == rules: -0.0f equals 0.0f, while NaN differs from itself, so a
    // step holding NaN is unequal even to its own copy. Comparing bits would flip both rows.
    const std::vector<Row> rows = {
        {"int vs float", std::int32_t{1}, 1.0f, false},
        {"int vs string", std::int32_t{1}, std::string("1"), false},
        {"negative zero", -0.0f, 0.0f, true},
        {"nan", nan, nan, false},
        {"ref kinds differ", Ref{RefKind::Global, "a"}, Ref{RefKind::Const, "a"}, false},
        {"ref lists", std::vector<Ref>{{RefKind::Global, "a"}}, std::vector<Ref>{{RefKind::Global, "a"}}, true},
        {"tuples", std::vector<ScalarValue>{std::int32_t{1}, std::string("x")},
         std::vector<ScalarValue>{std::int32_t{1}, std::string("x")}, true},
        {"tuple lengths", std::vector<ScalarValue>{std::int32_t{1}}, std::vector<ScalarValue>{}, false},
    };
    for (const Row& row : rows) {
        Step a = makeStep("set");
        Step b = makeStep("set");
        // Both values go under the same key, so the value alone decides whether the steps match.
        a.params["v"] = row.left;
        b.params["v"] = row.right;
        EXPECT_EQ(a == b, row.equal) << row.name;
    }
}

TEST(StepEquality, ParamMapsIgnoreInsertionOrderButNotExtraEntries) {
    Step a = makeStep("set");
    a.params["b"] = std::int32_t{2};
    a.params["a"] = std::int32_t{1};
    Step b = makeStep("set");
    b.params["a"] = std::int32_t{1};
    b.params["b"] = std::int32_t{2};
    EXPECT_EQ(a, b);
    // The entries a and b still match; the extra c alone makes the steps differ.
    b.params["c"] = std::int32_t{3};
    EXPECT_NE(a, b);
}

TEST(StepEquality, AbsentAndEmptyLabelDiffer) {
    Step a = makeStep("nop");
    Step b = makeStep("nop");
    // An empty string is still a present label, distinct from having none.
    b.fields.label = "";
    EXPECT_NE(a, b);
}

TEST(StepTests, ControlFlowQueries) {
    Step plain;
    EXPECT_FALSE(plain.hasControlFlow());
    EXPECT_FALSE(plain.isConditional());
    EXPECT_FALSE(plain.hasLabel());
    EXPECT_EQ(plain, Step{});

    Step jumpOnly = makeStep("nop");
    // A goto by itself does not count as control flow here, whereas a label by itself does, as
    // labelOnly shows below.
    jumpOnly.fields.gotoTarget = "L";
    EXPECT_FALSE(jumpOnly.hasControlFlow());
    EXPECT_FALSE(jumpOnly.isConditional());

    Step labelOnly = makeStep("nop");
    labelOnly.fields.label = "L";
    EXPECT_TRUE(labelOnly.hasControlFlow());
    EXPECT_TRUE(labelOnly.hasLabel());
    EXPECT_FALSE(labelOnly.isConditional());
}

TEST(ScalarValue, WidensToSameAlternative) {
    // The index is the position in Value: int32 0, float 1, string 2, Ref 3. So 7 must stay an
    // integer at index 0.
    EXPECT_EQ(scalarToValue(ScalarValue{std::int32_t{7}}).index(), 0u);
    EXPECT_EQ(scalarToValue(ScalarValue{2.5f}).index(), 1u);
    EXPECT_EQ(scalarToValue(ScalarValue{std::string("s")}).index(), 2u);
    EXPECT_EQ(scalarToValue(ScalarValue{Ref{RefKind::Script, "s"}}).index(), 3u);
}

}  // namespace
}  // namespace stvcc::ast
