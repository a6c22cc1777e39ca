// Building the raw structured tree of a chain graph: sequences, regions, loops, conditions and transfers.
#include "stvcc/cfg/structure/FlowBuilder.h"

#include "stvcc/cfg/structure/DominatorTree.h"

namespace stvcc::cfg {
namespace {

using Items = std::vector<StructuredFlow>;

StructuredFlow sequenceOf(Items items) { return {FlowKind::Sequence, "", std::move(items)}; }

// Code is appended to item lists rather than nested as sequence-in-sequence, and the code that
// follows an action is continued in a loop, not by a call: a straight chain of any length is
// then one flat list, and the call depth follows only the nesting of conditions, regions and
// loops. The simplifier flattens nested sequences anyway, so the simplified tree is the same.
class Builder {
public:
    Builder(const ChainIndex& index, const SuccessorSlots& slots)
        : m_index(index),
          m_slots(slots),
          m_dominators(index, DomDirection::Forward),
          m_order(index.size(), -1),
          m_forwardInDegree(index.size(), 0),
          m_merges(index.size()),
          m_loopHeader(index.size(), 0),
          m_exitsTaken(index.size(), 0) {}

    StructuredFlow build() {
        const ChainGraph& graph = m_index.graph();
        const auto& rpo = m_dominators.getRpo();
        if (rpo.size() < graph.nodes.size()) throw std::invalid_argument("CFG contains unreachable actions");
        if (graph.nodes.empty()) return {};
        const std::vector<int>& ids = m_dominators.denseRpo();
        for (std::size_t i = 0; i < ids.size(); ++i) m_order[at(ids[i])] = static_cast<int>(i);
        classifyEdges(ids);
        collectMerges(ids);

        Items items;
        appendTree(m_index.find(graph.entry), STOP_AT_END, items);
        StructuredFlow flow = sequenceOf(std::move(items));
        if (m_chainEndsTaken > 0) flow = flowNode(FlowKind::Region, "", std::move(flow));
        return flow;
    }

private:
    // The stop of the whole chain: code runs until it leaves the chain.
    static constexpr int STOP_AT_END = ChainIndex::NONE;

    std::size_t at(int id) const { return static_cast<std::size_t>(id); }
    const std::string& name(int id) const { return m_index.name(id); }
    std::size_t slotCount(int id) const { return m_slots.counts[at(id)]; }
    int slot(int id, std::size_t way) const { return m_slots.targets[at(id)][way]; }

    // A backward edge must return to a node that dominates its source; the first offender in
    // ascending order of source id, then slot, is the one reported.
    void classifyEdges(const std::vector<int>& ids) {
        const std::string* offendingSource = nullptr;
        std::size_t offendingSlot = 0;
        int offendingTarget = ChainIndex::NONE;
        for (const int source : ids) {
            for (std::size_t way = 0; way < slotCount(source); ++way) {
                const int target = slot(source, way);
                if (target == ChainIndex::NONE) continue;
                if (m_order[at(target)] > m_order[at(source)]) {
                    ++m_forwardInDegree[at(target)];
                } else if (m_dominators.dominates(name(target), name(source))) {
                    m_loopHeader[at(target)] = 1;
                } else if (!offendingSource || name(source) < *offendingSource ||
                           (name(source) == *offendingSource && way < offendingSlot)) {
                    offendingSource = &name(source);
                    offendingSlot = way;
                    offendingTarget = target;
                }
            }
        }
        if (offendingSource) {
            throw IrreducibleFlow("irreducible CFG: backward edge " + *offendingSource + " -> " + name(offendingTarget));
        }
    }

    // A merge, entered by two or more forward edges, belongs to its immediate dominator.
    void collectMerges(const std::vector<int>& ids) {
        for (std::size_t i = 1; i < ids.size(); ++i) {
            if (m_forwardInDegree[at(ids[i])] < 2) continue;
            m_merges[at(m_index.find(*m_dominators.idom(name(ids[i]))))].push_back(ids[i]);
        }
    }

    // tree(id, stop): the code from `id` until control reaches `stop`.
    void appendTree(int id, int stop, Items& out) {
        for (;;) {
            const std::size_t merges = m_merges[at(id)].size();
            if (m_loopHeader[at(id)]) {
                Items body;
                appendWithinAndRest(id, merges, id, body);
                out.push_back(flowNode(FlowKind::Loop, name(id), sequenceOf(std::move(body))));
                return;
            }
            const int rest = appendWithin(id, merges, stop, out);
            if (rest == ChainIndex::NONE) return;
            id = rest;
        }
    }

    void appendWithinAndRest(int id, std::size_t k, int stop, Items& out) {
        const int rest = appendWithin(id, k, stop, out);
        if (rest != ChainIndex::NONE) appendTree(rest, stop, out);
    }

    // within(id, k, stop): the action with its first k merges. Returns the action whose tree
    // follows in the same list, if any, for the caller to continue with.
    int appendWithin(int id, std::size_t k, int stop, Items& out) {
        if (k == 0) return appendAction(id, stop, out);
        const std::vector<int>& merges = m_merges[at(id)];
        // A merge gets a region when the code before it jumps to it; counting the jumps emitted
        // answers that without searching the code.
        std::vector<std::size_t> takenBefore(k);
        for (std::size_t i = 0; i < k; ++i) takenBefore[i] = m_exitsTaken[at(merges[i])];

        Items level;
        appendWithinAndRest(id, 0, merges[0], level);
        for (std::size_t i = 0;; ++i) {
            const int merge = merges[i];
            if (m_exitsTaken[at(merge)] > takenBefore[i]) {
                Items wrapped;
                wrapped.push_back(flowNode(FlowKind::Region, name(merge), sequenceOf(std::move(level))));
                level = std::move(wrapped);
            }
            if (i + 1 == k) break;
            appendTree(merge, merges[i + 1], level);
        }
        for (StructuredFlow& item : level) out.push_back(std::move(item));
        return merges[k - 1];
    }

    // within(id, 0, stop): the action itself and the way out of it.
    int appendAction(int id, int stop, Items& out) {
        const Node* node = m_index.node(id);
        if (node && node->blockName == "return") {
            if (slotCount(id) != 1 || slot(id, 0) != ChainIndex::NONE) {
                throw std::invalid_argument("finish action has outgoing control flow");
            }
            out.push_back({FlowKind::Finish, name(id), {}});
            return ChainIndex::NONE;
        }
        if (slotCount(id) == 2) {
            StructuredFlow thenFlow = branchFlow(id, slot(id, 0), stop);
            StructuredFlow elseFlow = branchFlow(id, slot(id, 1), stop);
            out.push_back(flowNode(FlowKind::Condition, name(id), std::move(thenFlow), std::move(elseFlow)));
            return ChainIndex::NONE;
        }
        out.push_back({FlowKind::Action, name(id), {}});
        return appendBranch(id, slot(id, 0), stop, out);
    }

    StructuredFlow branchFlow(int from, int to, int stop) {
        Items items;
        const int rest = appendBranch(from, to, stop, items);
        if (rest != ChainIndex::NONE) appendTree(rest, stop, items);
        return sequenceOf(std::move(items));
    }

    // branch(from, to, stop): one way out of `from`; a target placed right here is returned.
    int appendBranch(int from, int to, int stop, Items& out) {
        if (to == stop) return ChainIndex::NONE;
        if (to == ChainIndex::NONE) {
            out.push_back({FlowKind::BreakRegion, "", {}});
            ++m_chainEndsTaken;
            return ChainIndex::NONE;
        }
        if (m_order[at(to)] > m_order[at(from)]) {
            if (m_forwardInDegree[at(to)] < 2) return to;
            out.push_back({FlowKind::BreakRegion, name(to), {}});
            ++m_exitsTaken[at(to)];
            return ChainIndex::NONE;
        }
        out.push_back({FlowKind::ContinueLoop, name(to), {}});
        return ChainIndex::NONE;
    }

    const ChainIndex& m_index;
    const SuccessorSlots& m_slots;
    DominatorTree m_dominators;
    // Per dense id: position in reverse post-order, forward edges in, merges it immediately
    // dominates (in reverse post-order), whether a backward edge returns to it, and the
    // transfers emitted so far to it as a merge.
    std::vector<int> m_order;
    std::vector<std::size_t> m_forwardInDegree;
    std::vector<std::vector<int>> m_merges;
    std::vector<char> m_loopHeader;
    std::vector<std::size_t> m_exitsTaken;
    std::size_t m_chainEndsTaken = 0;
};

}  // namespace

StructuredFlow buildFlow(const ChainIndex& index, const SuccessorSlots& slots) {
    return Builder(index, slots).build();
}

}  // namespace stvcc::cfg
