// Tests that tree simplification matches the rewrite rules applied directly, on random and built trees.
#include "stvcc/cfg/structure/FlowSimplification.h"

#include <gtest/gtest.h>

#include <random>

#include "stvcc/cfg/ChainIndex.h"
#include "stvcc/cfg/structure/FlowBuilder.h"
#include "stvcc/cfg/structure/StructureFlow.h"
#include "stvcc/cfg/structure/SuccessorSlots.h"
#include "tests/stvcc/cfg/structure/FlowFixtures.h"
#include "tests/stvcc/cfg/structure/RandomFlows.h"

namespace stvcc::cfg {
namespace {

using namespace testing;

// The rewrite rules written out the direct way, simplifying a dropped region's body and every
// rewritten loop again in the outer context: the reference the linear simplifier must match.
namespace reference {

// Checks simplify by rendering its result next to that of directSimplify for the same tree and
// context, first on arbitrary random trees, then on raw trees that buildFlow makes from reducible
// graphs. A last test runs structureFlow on deeply nested loops, where repeated work per level
// would not finish. In the reference a context of kind and identity is passed down the tree and
// names the jump that is redundant at that point, and an empty sequence stands for a part that has
// vanished.
bool isEmpty(const StructuredFlow& f) { return f.kind == FlowKind::Sequence && f.children.empty(); }

// The context k and c names the jump that does the same as running off the end of this flow, so
// that jump is dropped: under BreakRegion x, "exit x" goes while "exit y" stays. Action as k
// matches neither jump kind and so drops nothing.
StructuredFlow directSimplify(StructuredFlow flow, FlowKind k, const std::string& c) {
    if ((flow.kind == FlowKind::BreakRegion || flow.kind == FlowKind::ContinueLoop) && flow.kind == k &&
        flow.identity == c) {
        return {};
    }
    switch (flow.kind) {
        case FlowKind::Sequence: {
            FlowKind context = k;
            // Runs backwards because a child is at the end only if all after it came out empty.
            // Under BreakRegion x, (a, exit x, ()) loses its exit, but in (exit x, a) the action
            // switches the context to Action first and the exit stays.
            for (std::size_t i = flow.children.size(); i-- > 0;) {
                flow.children[i] = directSimplify(flow.children[i], context, c);
                if (!isEmpty(flow.children[i])) context = FlowKind::Action;
            }
            std::vector<StructuredFlow> flat;
            // Splicing one level is enough, as the children are already simplified and their own
            // sequences are flat. Empty ones add nothing and disappear.
            for (auto& child : flow.children) {
                if (child.kind == FlowKind::Sequence) {
                    for (auto& grandchild : child.children) flat.push_back(grandchild);
                } else {
                    flat.push_back(child);
                }
            }
            // A lone child stands for itself, so a simplified sequence has either no children or
            // at least two.
            if (flat.size() == 1) return flat[0];
            return seq(flat);
        }
        case FlowKind::Region: {
            // Falling off the end of the body leaves the region, so the body gets the region's own
            // exit as context in place of the outer one.
            StructuredFlow body = directSimplify(flow.children[0], FlowKind::BreakRegion, flow.identity);
            if (contains(body, FlowKind::BreakRegion, flow.identity)) return nest(FlowKind::Region, flow.identity, {body});
            // With the region gone, the end of the body is the end of the outer flow, and jumps
            // kept so far may now be redundant: "region x{exit y}" under BreakRegion y becomes
            // empty only in this second pass.
            return directSimplify(body, k, c);
        }
        case FlowKind::Loop: {
            const std::string L = flow.identity;
            // The end of a loop body starts the next round, which makes a trailing continue of
            // this loop redundant.
            StructuredFlow body = directSimplify(flow.children[0], FlowKind::ContinueLoop, L);
            // Rule A
            if (body.kind == FlowKind::Sequence && body.children.size() >= 2 &&
                body.children[0].kind == FlowKind::Condition && body.children[0].identity == L &&
                isEmpty(body.children[0].children[1])) {
                StructuredFlow rest = seq(std::vector<StructuredFlow>(body.children.begin() + 1, body.children.end()));
                // If the rest neither falls through nor repeats the loop, it runs once on the way
                // out and can move behind a while loop.
                if (!fallsThrough(rest) && !repeatsOutside(rest, L)) {
                    StructuredFlow t = body.children[0].children[0];
                    // A Then branch that ran on into the rest must now leave the while loop to get
                    // there. "loop h{(if h{a}{()}, finish r)}" becomes "(while h{(a, break h)},
                    // finish r)".
                    if (fallsThrough(t)) t = seq({t, leaf(FlowKind::BreakLoop, L)});
                    return directSimplify(seq({nest(FlowKind::While, L, {t}), rest}), k, c);
                }
            }
            // Rule B
            {
                // Works on a copy, because Rule C needs the body unchanged when no round of this
                // search succeeds.
                StructuredFlow f = body;
                for (;;) {
                    std::vector<StructuredFlow> prefix;
                    if (f.kind == FlowKind::Sequence) {
                        if (f.children.empty()) break;
                        prefix.assign(f.children.begin(), f.children.end() - 1);
                        // The copy keeps the last child alive while f, which owns it, is
                        // overwritten.
                        StructuredFlow last = f.children.back();
                        f = last;
                    }
                    if (f.kind != FlowKind::Condition) break;
                    StructuredFlow candidate;
                    if (prefix.empty()) {
                        // With nothing in front, the condition is the first thing in the loop and
                        // can head a while loop only if it is the loop's own header.
                        if (f.identity != L) break;
                        candidate = nest(FlowKind::While, L, {f.children[0]});
                    } else {
                        // With actions in front, an empty Then branch means going round again, so
                        // they become the body of a do loop. "loop h{(a, if c{continue h}{finish
                        // r})}" gives "(do c{a}, finish r)".
                        if (!isEmpty(f.children[0]) || repeatsOutside(seq(prefix), L)) break;
                        candidate = nest(FlowKind::DoWhile, f.identity, {seq(prefix)});
                    }
                    // The new loop and the Else branch are still inside the old loop, hence its
                    // context. If the result can still repeat, the next round tries the condition
                    // at its end.
                    f = directSimplify(seq({candidate, f.children[1]}), FlowKind::ContinueLoop, L);
                    if (!fallsThrough(f) && !repeatsOutside(f, L)) return directSimplify(f, k, c);
                }
            }
            // Rule C
            if (body.kind == FlowKind::Condition && body.identity == L) {
                // The body is a single test of the header. A branch that leaves for good moves
                // behind the loop and the other becomes its body: "loop h{if h{finish r}{a}}"
                // turns into "(until h{a}, finish r)".
                const StructuredFlow& t = body.children[0];
                const StructuredFlow& e = body.children[1];
                if (!fallsThrough(e) && !contains(e, FlowKind::ContinueLoop, L)) {
                    return directSimplify(seq({nest(FlowKind::While, L, {t}), e}), k, c);
                }
                if (!fallsThrough(t) && !contains(t, FlowKind::ContinueLoop, L)) {
                    return directSimplify(seq({nest(FlowKind::Until, L, {e}), t}), k, c);
                }
            }
            return nest(FlowKind::Loop, L, {body});
        }
        case FlowKind::While:
        case FlowKind::Until:
            flow.children[0] = directSimplify(flow.children[0], FlowKind::ContinueLoop, flow.identity);
            return flow;
        case FlowKind::DoWhile:
            // The end of this body leads to the test named by the identity, not to a loop header,
            // so no jump is redundant there.
            flow.children[0] = directSimplify(flow.children[0], FlowKind::Action, flow.identity);
            return flow;
        case FlowKind::Condition:
            // Both branches end where the condition ends and share its context.
            for (auto& child : flow.children) child = directSimplify(child, k, c);
            return flow;
        default:
            return flow;
    }
}

}  // namespace reference

// A raw tree of the builder's kinds, well formed but otherwise arbitrary.
StructuredFlow randomRawTree(std::mt19937& random, int depth) {
    static const char* regions[] = {"", "x", "y"};
    static const char* loops[] = {"h", "k"};
    // Shares h and k with the loops, so that rules asking for a condition on the loop's own header
    // get to apply; c is a condition that heads no loop.
    static const char* conditions[] = {"h", "k", "c"};
    // At depth 0 only the four leaf kinds can be rolled, which ends the recursion.
    const int roll = static_cast<int>(pick(random, depth > 0 ? 10 : 4));
    switch (roll) {
        case 0: return act("a");
        case 1: return fin("r");
        case 2: return leaf(FlowKind::BreakRegion, regions[pick(random, 3)]);
        case 3: return leaf(FlowKind::ContinueLoop, loops[pick(random, 2)]);
        case 4:
        case 5: {
            std::vector<StructuredFlow> children(pick(random, 5));
            for (auto& child : children) child = randomRawTree(random, depth - 1);
            return seq(children);
        }
        case 6: return nest(FlowKind::Region, regions[pick(random, 3)], {randomRawTree(random, depth - 1)});
        case 7: return nest(FlowKind::Loop, loops[pick(random, 2)], {randomRawTree(random, depth - 1)});
        default:
            return cond(conditions[pick(random, 3)], randomRawTree(random, depth - 1), randomRawTree(random, depth - 1));
    }
}

TEST(FlowSimplification, MatchesTheDirectRulesOnRandomTrees) {
    std::mt19937 random(20240624);
    const std::pair<FlowKind, std::string> contexts[] = {
        {FlowKind::BreakRegion, ""}, {FlowKind::BreakRegion, "x"}, {FlowKind::ContinueLoop, "h"}, {FlowKind::Action, "h"}};
    for (int i = 0; i < 3000; ++i) {
        const StructuredFlow tree = randomRawTree(random, 5);
        // Takes the contexts in turn, 750 trees each; tree 5, for example, is simplified as if it
        // stood at the end of region x.
        const auto& [kind, identity] = contexts[i % 4];
        ASSERT_EQ(render(simplify(tree, kind, identity)), render(reference::directSimplify(tree, kind, identity)))
            << "tree " << i << ": " << render(tree);
    }
}

TEST(FlowSimplification, MatchesTheDirectRulesOnBuiltTrees) {
    std::mt19937 random(7);
    for (int i = 0; i < 600; ++i) {
        const ChainGraph graph = randomGraph(random, 2 + pick(random, 14), 0.25, true);
        const ChainIndex index(graph);
        const SuccessorSlots slots = successors(index, twoWayActions(graph));
        StructuredFlow raw;
        try {
            raw = buildFlow(index, slots);
        } catch (const std::exception&) {
            continue;  // a return action inside a loop body
        }
        // The empty identity is the chain's end, so a whole chain is simplified with an exit to
        // there as its redundant jump.
        ASSERT_EQ(render(simplify(raw, FlowKind::BreakRegion, "")),
                  render(reference::directSimplify(raw, FlowKind::BreakRegion, "")))
            << graphText(graph);
    }
}

// Loops nested d deep, each left through a jump to the merge after its own condition: region in
// region, each dropped once its loop became a while loop. Simplifying a dropped region's body
// again doubled the work per level.
ChainGraph loopsLeavingToMerges(int depth) {
    // For depth 2 this is "p1?h1/j1 h1?p2/j1 j1>r p2?h2/j2 h2?b/j2 j2>h1 b>h2 r!". Each merge is
    // entered both from the condition before its loop and from the loop header.
    std::string text;
    for (int i = 1; i <= depth; ++i) {
        const std::string n = std::to_string(i);
        const std::string inner = i < depth ? "p" + std::to_string(i + 1) : "b";
        text += " p" + n + "?h" + n + "/j" + n + " h" + n + "?" + inner + "/j" + n;
        text += " j" + n + ">" + (i > 1 ? "h" + std::to_string(i - 1) : std::string("r"));
    }
    text += " b>h" + std::to_string(depth) + " r!";
    return parseGraph(text);
}

TEST(FlowSimplification, NestedDroppedRegionsCostLinearWork) {
    const ChainGraph small = loopsLeavingToMerges(2);
    const auto shape = structureFlow(small, twoWayActions(small));
    ASSERT_TRUE(shape.isOk()) << shape.error().message;
    // Both ways to j1 now just run on to it, past the empty Else branch or out of the while loop,
    // so no region is left; the same holds for j2.
    EXPECT_EQ(render(shape.value()), "(if p1{while h1{(if p2{while h2{b}}{()}, j2)}}{()}, j1, finish r)");

    // 2^200 steps the old way.
    const ChainGraph deep = loopsLeavingToMerges(200);
    const auto result = structureFlow(deep, twoWayActions(deep));
    ASSERT_TRUE(result.isOk()) << result.error().message;
    EXPECT_FALSE(contains(result.value(), FlowKind::Region, "j1"));
}

}  // namespace
}  // namespace stvcc::cfg
