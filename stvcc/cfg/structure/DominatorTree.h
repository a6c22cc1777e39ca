// DominatorTree: reverse post-order and immediate dominators or post-dominators of one chain graph.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "stvcc/cfg/Graph.h"
#include "stvcc/IdTable.h"

namespace stvcc::cfg {

class ChainIndex;

enum class DomDirection : int { Forward = 0, Post = 1 };

// Reverse post-order and immediate dominators of one chain graph, forward from the entry or
// backward from a virtual exit; built whole by the constructor, read-only afterwards. Keeps no
// reference to the graph.
class DominatorTree {
public:
    static constexpr const char* VIRTUAL_EXIT = "__virtual_exit__";

    explicit DominatorTree(const ChainGraph& graph);
    DominatorTree(const ChainGraph& graph, DomDirection direction);
    // For callers that already indexed the graph; the index is not kept.
    DominatorTree(const ChainIndex& index, DomDirection direction);

    const std::vector<std::string>& getRpo() const { return rpo; }
    // Position of the id in getRpo(); -1 when it has none.
    int rpoPosition(const std::string& id) const;
    // True when `a` is `b` or an ancestor of `b`; false when either is unnumbered or `b` has no idom.
    bool dominates(const std::string& a, const std::string& b) const;
    // The immediate dominator; the root answers itself; none for ids without one.
    std::optional<std::string> idom(const std::string& id) const;

    std::string getRoot(const ChainGraph& graph) const;
    std::vector<const Edge*> getSuccessors(const ChainGraph& graph, const std::string& id) const;
    std::vector<const Edge*> getPredecessors(const ChainGraph& graph, const std::string& id) const;
    // Nearest common dominator of two positions of getRpo().
    int intersect(int a, int b) const;
    bool isVirtualNode(const std::string& id) const { return id == VIRTUAL_EXIT; }
    DomDirection direction() const { return dir; }

    // getRpo() as the dense ids of the index the tree was built from (the virtual exit is one
    // past the index's last id); meaningful only to the owner of that index.
    const std::vector<int>& denseRpo() const { return denseOrder; }

private:
    void build(const ChainIndex& index);
    void chooseExits(const ChainIndex& index, ChainGraph& workingCopy, bool& useWorkingCopy);
    // Both work on the index's dense ids; the virtual exit is the id one past the last.
    std::vector<int> computeRpo(const ChainIndex& index);
    std::vector<int> completeRpo(const ChainIndex& index, std::vector<int> order);
    void computeDominators(const ChainIndex& index, const std::vector<int>& order);
    void numberTree();

    DomDirection dir = DomDirection::Forward;
    bool reducible = false;
    std::vector<std::string> rpo;
    // Position of each id of `rpo`, looked up by the id; the table keeps positions only and reads
    // the ids back from `rpo`, so a copy of the tree stays consistent.
    IdTable rpoNumber;
    std::vector<int> idomNumber;
    std::vector<std::string> exits;
    std::size_t linkedExitCount = 0;
    // Entry and exit times of a walk over the tree itself, so that dominates() answers in constant
    // time instead of climbing the tree; -1 for positions without an immediate dominator.
    std::vector<int> enterTime;
    std::vector<int> leaveTime;
    std::vector<int> denseOrder;
};

}  // namespace stvcc::cfg
