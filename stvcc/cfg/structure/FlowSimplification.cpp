// Rewrites of raw structured trees: dropped transfers and regions, flat sequences, while/until/do loops.
#include "stvcc/cfg/structure/FlowSimplification.h"

#include <vector>

namespace stvcc::cfg {
namespace {

using Items = std::vector<StructuredFlow>;

// An empty sequence is the tree's form of "nothing here". A dropped transfer is tested with this
// to learn whether the tail has moved on to the item before it.
bool isEmpty(const StructuredFlow& flow) { return flow.kind == FlowKind::Sequence && flow.children.empty(); }

// Only these two kinds can be dropped, so a context of Action matches nothing and keeps every
// transfer. The identity must agree too: a BreakRegion to an outer region stays while the context
// names an inner one.
bool isDroppableTransfer(const StructuredFlow& flow, FlowKind kind, const std::string& identity) {
    return (flow.kind == FlowKind::BreakRegion || flow.kind == FlowKind::ContinueLoop) && flow.kind == kind &&
           flow.identity == identity;
}

// The end of every simplified sequence: children that are sequences are replaced by their own
// children, and a single child stands for the sequence.
StructuredFlow makeSequence(Items parts) {
    // Flattening goes one level deep, which is enough because the parts are already simplified.
    // For example [A, [B, C], []] becomes [A, B, C], and empty sequences vanish.
    Items children;
    children.reserve(parts.size());
    for (StructuredFlow& part : parts) {
        if (part.kind == FlowKind::Sequence) {
            for (StructuredFlow& child : part.children) children.push_back(std::move(child));
        } else {
            children.push_back(std::move(part));
        }
    }
    // With no children left the result is an empty sequence, which callers recognise through
    // isEmpty.
    if (children.size() == 1) return std::move(children.front());
    return {FlowKind::Sequence, "", std::move(children)};
}

StructuredFlow dropTail(StructuredFlow flow, FlowKind kind, const std::string& identity);

// Works from the back: once an item is dropped to nothing, the one before it becomes the tail and
// is tried as well. It stops at the first item that is left with content, because transfers before
// that item still skip something.
StructuredFlow dropTailOfSequence(Items children, FlowKind kind, const std::string& identity) {
    for (std::size_t i = children.size(); i-- > 0;) {
        children[i] = dropTail(std::move(children[i]), kind, identity);
        if (!isEmpty(children[i])) break;
    }
    return makeSequence(std::move(children));
}

// Simplifying an already simplified tree again in another context only drops the transfers at
// its tail that the new context makes redundant: regions and loop bodies keep their own
// contexts, and everything else is already in its final form. Doing just that, instead of
// simplifying the whole tree again, keeps the cost linear where regions nest.
StructuredFlow dropTail(StructuredFlow flow, FlowKind kind, const std::string& identity) {
    switch (flow.kind) {
        case FlowKind::BreakRegion:
        case FlowKind::ContinueLoop:
            return isDroppableTransfer(flow, kind, identity) ? StructuredFlow{} : flow;
        case FlowKind::Sequence:
            return dropTailOfSequence(std::move(flow.children), kind, identity);
        case FlowKind::Condition:
            // Both ways end where the condition ends, so the same transfer follows each. The
            // condition itself stays even when its ways become empty, since its test is still an
            // action.
            for (StructuredFlow& child : flow.children) child = dropTail(std::move(child), kind, identity);
            return flow;
        default:
            return flow;
    }
}

// Both ways must be present, because the loop rules index children[0] (Then) and children[1]
// (Else) without further checks.
bool isConditionOf(const StructuredFlow& flow) {
    return flow.kind == FlowKind::Condition && flow.children.size() == 2;
}

// The parts are pushed one by one because a braced initializer list would copy both subtrees
// instead of moving them.
StructuredFlow sequenceOf(StructuredFlow first, StructuredFlow second) {
    Items parts;
    parts.reserve(2);
    parts.push_back(std::move(first));
    parts.push_back(std::move(second));
    return makeSequence(std::move(parts));
}

// The loop rules check the simplified body first and take it apart only when they apply, so no
// body is copied.

// Rule A: the head tests, its Then way is the body, and the rest after the test never returns.
bool whileWithRestAfterApplies(const StructuredFlow& body, const std::string& head) {
    if (body.kind != FlowKind::Sequence || body.children.size() < 2) return false;
    const StructuredFlow& test = body.children.front();
    if (!isConditionOf(test) || test.identity != head || !isEmpty(test.children[1])) return false;
    // The rest is going to stand after the loop, where a ContinueLoop to this head would no longer
    // be inside it, so one such transfer rules the rewrite out.
    for (std::size_t i = 1; i < body.children.size(); ++i) {
        if (repeatsOutside(body.children[i], head)) return false;
    }
    // One item that does not fall through is enough to keep the end of the body from being
    // reached. Without it the rest would run into the next round and could not be moved out.
    for (std::size_t i = 1; i < body.children.size(); ++i) {
        if (!fallsThrough(body.children[i])) return true;
    }
    return false;
}

// Loop H { if H { A }; B; Finish } becomes While H { A; BreakLoop H }; B; Finish. Call it only
// after whileWithRestAfterApplies has agreed, since the first child is taken apart unchecked.
StructuredFlow whileWithRestAfter(StructuredFlow body, const std::string& head, FlowKind kind,
                                  const std::string& identity) {
    StructuredFlow whileBody = std::move(body.children.front().children[0]);
    // In the endless loop the end of the Then way went on into the rest, but the end of a While
    // body goes back to the test. The added BreakLoop keeps the old successor.
    if (fallsThrough(whileBody)) {
        whileBody = sequenceOf(std::move(whileBody), StructuredFlow{FlowKind::BreakLoop, head, {}});
    }
    Items rest(std::make_move_iterator(body.children.begin() + 1), std::make_move_iterator(body.children.end()));
    // The rest was simplified as part of the loop body. It now stands where the loop stood, so
    // transfers at its tail are compared with the outer context.
    return sequenceOf(flowNode(FlowKind::While, head, std::move(whileBody)),
                      dropTailOfSequence(std::move(rest), kind, identity));
}

// Rule B: conditions peeled from the end of the body become While and DoWhile loops. Answers
// how many conditions are peeled before the result no longer returns to the head.
std::size_t peelCount(const StructuredFlow& body, const std::string& head) {
    // Only reads the body, so that a refusal (0) leaves it whole for the next rule. Take Loop H {
    // if H { A } else { B; if X {} else Finish } }: round one accepts H, whose Else still comes
    // back, round two accepts X, whose Else leaves, and the answer is 2.
    const StructuredFlow* f = &body;
    for (std::size_t peeled = 0;; ++peeled) {
        // After the first round the candidate loop stands first in the prefix; it never
        // returns to the head by itself.
        bool prefixEmpty = peeled == 0;
        if (f->kind == FlowKind::Sequence) {
            if (f->children.empty()) return 0;
            for (std::size_t i = 0; i + 1 < f->children.size(); ++i) {
                prefixEmpty = false;
                // A ContinueLoop to the head from the middle of the prefix would skip the test
                // that is about to close the loop.
                if (repeatsOutside(f->children[i], head)) return 0;
            }
            f = &f->children.back();
        }
        if (!isConditionOf(*f)) return 0;
        // Without a prefix the test must be the head itself, giving a While. With a prefix it
        // closes a DoWhile, and its Then way must be empty, which in a simplified body means going
        // straight back.
        if (prefixEmpty ? f->identity != head : !isEmpty(f->children[0])) return 0;
        const StructuredFlow& elseFlow = f->children[1];
        if (!fallsThrough(elseFlow) && !repeatsOutside(elseFlow, head)) return peeled + 1;
        // An empty Else goes back to the head just like the Then way, so the loop has no way out
        // here to peel.
        if (isEmpty(elseFlow)) return 0;
        f = &elseFlow;
    }
}

// Repeats the walk of peelCount, this time moving nodes, and relies on `rounds` coming from it.
// For the example there, round one gives While H { A }; B; if X {} else Finish, and round two
// gives DoWhile X { While H { A }; B }; Finish.
StructuredFlow peeledLoop(StructuredFlow body, std::size_t rounds, const std::string& head, FlowKind kind,
                          const std::string& identity) {
    StructuredFlow f = std::move(body);
    for (std::size_t round = 0; round < rounds; ++round) {
        Items prefix;
        if (f.kind == FlowKind::Sequence) {
            // The closing condition is taken off first, so that what remains of the children is
            // exactly the prefix.
            StructuredFlow last = std::move(f.children.back());
            f.children.pop_back();
            prefix = std::move(f.children);
            f = std::move(last);
        }
        // A DoWhile carries the identity of its closing test, not that of the head. Its Then way
        // is left behind, as peelCount has found it empty.
        StructuredFlow candidate =
            prefix.empty() ? flowNode(FlowKind::While, head, std::move(f.children[0]))
                           : flowNode(FlowKind::DoWhile, f.identity, makeSequence(std::move(prefix)));
        // Flattening puts the new loop first in the sequence, so the next round wraps it together
        // with the items after it.
        f = sequenceOf(std::move(candidate), std::move(f.children[1]));
    }
    return dropTail(std::move(f), kind, identity);
}

// Rule C: the head tests and one of its ways never comes back.
enum class HeadTest { None, While, Until };

// Applies only when the head's condition is the entire body. With Loop H { if H { Finish } else {
// A } } the Then way leaves, so the answer is Until and the result becomes Until H { A }; Finish.
HeadTest testAtHead(const StructuredFlow& body, const std::string& head) {
    if (!isConditionOf(body) || body.identity != head) return HeadTest::None;
    const auto leaves = [&](const StructuredFlow& way) {
        return !fallsThrough(way) && !contains(way, FlowKind::ContinueLoop, head);
    };
    if (leaves(body.children[1])) return HeadTest::While;
    if (leaves(body.children[0])) return HeadTest::Until;
    return HeadTest::None;
}

StructuredFlow loopFromHeadTest(StructuredFlow body, HeadTest test, const std::string& head, FlowKind kind,
                                const std::string& identity) {
    // Child 0 is the Then way and child 1 the Else way. The chosen one becomes the loop body and
    // the other follows the loop, now in the outer context.
    const std::size_t loopWay = test == HeadTest::While ? 0 : 1;
    return sequenceOf(flowNode(test == HeadTest::While ? FlowKind::While : FlowKind::Until, head,
                               std::move(body.children[loopWay])),
                      dropTail(std::move(body.children[1 - loopWay]), kind, identity));
}

}  // namespace

StructuredFlow simplify(StructuredFlow flow, FlowKind kind, const std::string& identity) {
    switch (flow.kind) {
        case FlowKind::BreakRegion:
        case FlowKind::ContinueLoop:
            return isDroppableTransfer(flow, kind, identity) ? StructuredFlow{} : flow;
        case FlowKind::Sequence: {
            FlowKind context = kind;
            // Goes backwards because the context holds only at the tail. As soon as an item keeps
            // some content, the items before it are followed by that content, so Action is passed
            // to them and their transfers stay.
            for (std::size_t i = flow.children.size(); i-- > 0;) {
                flow.children[i] = simplify(std::move(flow.children[i]), context, identity);
                if (!isEmpty(flow.children[i])) context = FlowKind::Action;
            }
            return makeSequence(std::move(flow.children));
        }
        case FlowKind::Region: {
            if (flow.children.size() != 1) return flow;
            StructuredFlow body = simplify(std::move(flow.children.front()), FlowKind::BreakRegion, flow.identity);
            // A BreakRegion that survived leaves from the middle of the body, so the region must
            // stay as its target.
            if (contains(body, FlowKind::BreakRegion, flow.identity)) {
                return flowNode(FlowKind::Region, flow.identity, std::move(body));
            }
            // Without its region the body ends where the region ended. It was simplified for the
            // region's own end, so the outer transfer is dropped from its tail now.
            return dropTail(std::move(body), kind, identity);
        }
        case FlowKind::Loop: {
            if (flow.children.size() != 1) return flow;
            // The reference stays valid below because only flow.children is moved from, not the
            // identity.
            const std::string& head = flow.identity;
            StructuredFlow body = simplify(std::move(flow.children.front()), FlowKind::ContinueLoop, head);
            // The rules are tried in this order and the first that fits wins. Each is checked on
            // the simplified body, where an empty way already means "back to the head". If none
            // fits, the loop stays endless.
            if (whileWithRestAfterApplies(body, head)) return whileWithRestAfter(std::move(body), head, kind, identity);
            if (const std::size_t rounds = peelCount(body, head)) {
                return peeledLoop(std::move(body), rounds, head, kind, identity);
            }
            if (const HeadTest test = testAtHead(body, head); test != HeadTest::None) {
                return loopFromHeadTest(std::move(body), test, head, kind, identity);
            }
            return flowNode(FlowKind::Loop, head, std::move(body));
        }
        case FlowKind::While:
        case FlowKind::Until:
            for (StructuredFlow& child : flow.children) {
                child = simplify(std::move(child), FlowKind::ContinueLoop, flow.identity);
            }
            return flow;
        // The end of a DoWhile body leads to its closing test rather than to a loop head or a
        // region's end, so no transfer there is redundant.
        case FlowKind::DoWhile:
            for (StructuredFlow& child : flow.children) child = simplify(std::move(child), FlowKind::Action, flow.identity);
            return flow;
        case FlowKind::Condition:
            for (StructuredFlow& child : flow.children) child = simplify(std::move(child), kind, identity);
            return flow;
        default:
            return flow;
    }
}

// Keeps its own stack instead of recursing and looks into nested loops and regions alike, whatever
// their identity.
bool contains(const StructuredFlow& flow, FlowKind kind, const std::string& identity) {
    std::vector<const StructuredFlow*> pending{&flow};
    while (!pending.empty()) {
        const StructuredFlow* node = pending.back();
        pending.pop_back();
        if (node->kind == kind && node->identity == identity) return true;
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) pending.push_back(&*child);
    }
    return false;
}

bool fallsThrough(const StructuredFlow& flow) {
    switch (flow.kind) {
        case FlowKind::Sequence:
            // One item that does not fall through cuts off everything after it. An empty sequence
            // falls through.
            for (const StructuredFlow& child : flow.children) {
                if (!fallsThrough(child)) return false;
            }
            return true;
        // A region's end is also reached by any BreakRegion to it inside, even if the body's own
        // end is not.
        case FlowKind::Region:
            return !flow.children.empty() &&
                   (fallsThrough(flow.children.front()) ||
                    contains(flow.children.front(), FlowKind::BreakRegion, flow.identity));
        case FlowKind::Condition:
            if (flow.children.empty()) return false;
            return fallsThrough(flow.children[0]) || (flow.children.size() > 1 && fallsThrough(flow.children[1]));
        case FlowKind::While:
        case FlowKind::Until:
        case FlowKind::DoWhile:
        case FlowKind::Action:
            return true;
        // An endless Loop and the transfers end up here: control does not run on past them.
        default:
            return false;
    }
}

bool repeatsOutside(const StructuredFlow& flow, const std::string& identity) {
    // DoWhile is not listed because its identity is that of its closing test, so the search
    // continues into its body.
    const bool loop = flow.kind == FlowKind::Loop || flow.kind == FlowKind::While || flow.kind == FlowKind::Until;
    if (loop && flow.identity == identity) return false;
    if (flow.kind == FlowKind::ContinueLoop && flow.identity == identity) return true;
    for (const StructuredFlow& child : flow.children) {
        if (repeatsOutside(child, identity)) return true;
    }
    return false;
}

}  // namespace stvcc::cfg
