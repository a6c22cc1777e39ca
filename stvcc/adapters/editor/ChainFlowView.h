// One chain graph as the device runs it, for comparing the flow of two graphs.
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "stvcc/cfg/Graph.h"

namespace stvcc::adapters::editor {

// One chain graph as the device runs it: a "nop" emits no action and passes control to its next
// step (its branches are not followed), and a "goto" block without branches is written and read
// back as such a "nop" by the editor graph. Keeps pointers into the graph, which must outlive the
// view.
class ChainFlowView {
public:
    // Where control lands for a jump to a node that does not exist or leads off the chain's end.
    static constexpr const char* CHAIN_END = "";
    // Where it lands in a ring of pass-through nodes.
    static constexpr const char* SPIN = "\x01spin";

    explicit ChainFlowView(const cfg::ChainGraph& graph);

    // The first node from `id` on that is not a pass-through; the text stays valid as long as the
    // view.
    const std::string& landing(const std::string& id) const;
    // The successor of the given kind; CHAIN_END when the node has none.
    const std::string& successor(const std::string& id, cfg::EdgeKind kind) const;
    bool isPassThrough(const std::string& id) const;

private:
    // No entry: no successor, or an id the chain does not hold.
    static constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();
    // Where a walk through pass-through nodes ends when they form a ring.
    static constexpr std::size_t RING = NONE - 1;

    struct NodeFlow {
        const std::string* id = nullptr;
        const cfg::Node* node = nullptr;
        // Next, Then, Else, as the linearizer reads them: the last edge of a kind wins.
        // Null for none; each points into the graph.
        std::array<const std::string*, 3> successors{};
        // The entries of the successors.
        std::array<std::size_t, 3> next{NONE, NONE, NONE};
    };

    static bool passesThrough(const NodeFlow& flow);
    std::size_t find(const std::string& id) const;
    // The first entry from `at` on that is not a pass-through; NONE or RING.
    std::size_t land(std::size_t at) const;
    // Numbers the actions reachable from the entry in walk order as it meets them.
    class Walk;
    // An action's block and parameter names, "block|name|name".
    void describe(std::size_t at, std::string& line) const;
    // The blocks of the nodes that are not pass-throughs, sorted.
    std::vector<std::string_view> actions() const;

    friend bool sameChainFlow(const ChainFlowView& a, const cfg::ChainGraph& b);

    const cfg::ChainGraph* m_graph;
    // Every id the nodes and edge sources name, to its entry; keys and entries point into the graph.
    std::unordered_map<std::string_view, std::size_t> m_index;
    std::vector<NodeFlow> m_flows;
    // The entry of each node, in node order.
    std::vector<std::size_t> m_nodeEntries;
};

// Whether two chain graphs run the same actions (block names and parameter names) with the same
// successors from their entries once pass-through nodes are skipped, and hold the same actions
// overall. Node ids, labels and parameter values do not take part.
bool sameChainFlow(const cfg::ChainGraph& a, const cfg::ChainGraph& b);
// The same, for a graph whose view is at hand.
bool sameChainFlow(const ChainFlowView& a, const cfg::ChainGraph& b);

}  // namespace stvcc::adapters::editor
