// Dominator and post-dominator trees of a chain graph, built by iterating over reverse post-order.
#include "stvcc/cfg/structure/DominatorTree.h"

#include <deque>
#include <span>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "stvcc/cfg/ChainIndex.h"

namespace stvcc::cfg {

DominatorTree::DominatorTree(const ChainGraph& graph) : DominatorTree(graph, DomDirection::Forward) {}

// The temporary index lives until the delegated constructor returns, which is long enough because
// the tree keeps ids as strings and numbers, not as pointers into the index.
DominatorTree::DominatorTree(const ChainGraph& graph, DomDirection direction)
    : DominatorTree(ChainIndex(graph), direction) {}

// The forward tree starts at the entry and needs no preparation. The post-dominator tree first
// needs its exits, and when chooseExits() has to cut loops open, it is built on a copy of the
// graph without the back edges.
DominatorTree::DominatorTree(const ChainIndex& index, DomDirection direction) : dir(direction) {
    if (dir == DomDirection::Forward) {
        build(index);
        return;
    }
    ChainGraph workingCopy;
    bool useWorkingCopy = false;
    chooseExits(index, workingCopy, useWorkingCopy);
    if (useWorkingCopy) {
        build(ChainIndex(workingCopy));
    } else {
        build(index);
    }
}

// The order of the steps matters: dominators are stored as positions in the final order, so
// completeRpo() must have added its exits first, and numberTree() walks the links that
// computeDominators() leaves behind.
void DominatorTree::build(const ChainIndex& index) {
    std::vector<int> order = computeRpo(index);
    if (dir == DomDirection::Post) order = completeRpo(index, std::move(order));
    computeDominators(index, order);
    numberTree();
    denseOrder = std::move(order);
}

// A chain that never ends still needs somewhere for the post-dominators to start.
void DominatorTree::chooseExits(const ChainIndex& index, ChainGraph& workingCopy, bool& useWorkingCopy) {
    const ChainGraph& graph = index.graph();
    for (const Node& node : graph.nodes) {
        const auto edges = index.outgoingInListOrder(node.id);
        bool hasNext = false, hasThen = false, hasElse = false;
        for (const Edge* edge : edges) {
            hasNext |= edge->kind == EdgeKind::Next;
            hasThen |= edge->kind == EdgeKind::Then;
            hasElse |= edge->kind == EdgeKind::Else;
        }
        // A node is an exit when nothing leaves it, or when it has just one of Then and Else and
        // no Next: a lone Then edge means that the other way out leaves the chain.
        if (edges.empty() || (!hasNext && hasThen != hasElse)) exits.push_back(node.id);
    }

    if (exits.empty() && !graph.entry.empty()) {
        // This tree is built forward, which never calls chooseExits(), so the nested construction
        // cannot recurse further.
        const DominatorTree forward(index, DomDirection::Forward);
        reducible = true;
        for (const Node& node : graph.nodes) {
            if (forward.rpoPosition(node.id) < 0) reducible = false;
        }
        for (const Edge& edge : graph.edges) {
            const int from = forward.rpoPosition(edge.from);
            const int to = forward.rpoPosition(edge.to);
            if (from < 0 || to < 0) continue;
            // An edge that does not advance in reverse post-order closes a loop, a self-loop
            // included. It is acceptable only if its target dominates its source, so that the loop
            // has a single way in.
            if (from >= to && !forward.dominates(edge.to, edge.from)) reducible = false;
        }

        if (reducible) {
            // Back edges close the loops; their sources stand in for the missing exits.
            workingCopy.entry = graph.entry;
            workingCopy.nodes = graph.nodes;
            std::unordered_set<std::string_view> listed;
            for (const Edge& edge : graph.edges) {
                const bool numbered = forward.rpoPosition(edge.from) >= 0 && forward.rpoPosition(edge.to) >= 0;
                // For A -> B -> C -> B, the edge C -> B is left out and C becomes the exit, so C
                // post-dominates B and B post-dominates A. A source with several back edges is
                // listed once.
                if (numbered && forward.dominates(edge.to, edge.from)) {
                    if (listed.insert(edge.from).second) exits.push_back(edge.from);
                } else {
                    workingCopy.edges.push_back(edge);
                }
            }
            useWorkingCopy = true;
        } else {
            // The node that first reaches back to the shallowest earlier level stands in as the exit.
            std::unordered_map<std::string_view, int> depth;
            std::deque<std::string_view> queue;
            depth.emplace(graph.entry, 0);
            queue.push_back(graph.entry);
            std::string_view candidate;
            bool haveCandidate = false;
            int bestDepth = std::numeric_limits<int>::max();
            std::string_view last;
            // Breadth-first walk from the entry. Both comparisons are strict, so the first node to
            // reach a given level wins. With A -> B, A -> C, B -> C and C -> B, the edges between
            // B and C stay on level 1, no candidate is found, and C, the last node taken from the
            // queue, becomes the exit.
            while (!queue.empty()) {
                const std::string_view d = queue.front();
                queue.pop_front();
                last = d;
                const int dDepth = depth.at(d);
                for (const Edge* edge : index.outgoingInListOrder(index.find(d))) {
                    const auto seen = depth.find(edge->to);
                    if (seen == depth.end()) {
                        depth.emplace(edge->to, dDepth + 1);
                        queue.push_back(edge->to);
                    } else if (seen->second < dDepth && seen->second < bestDepth) {
                        candidate = d;
                        haveCandidate = true;
                        bestDepth = seen->second;
                    }
                }
            }
            exits.emplace_back(haveCandidate ? candidate : last);
        }
    }
    // completeRpo() appends further exits after this point; the count separates those tied to the
    // virtual exit from those that merely get a position.
    linkedExitCount = exits.size();
}

// Depth-first walk from the entry, or from the virtual exit against the edges, that records a node
// once its successors are done and then reverses the record. For A -> B, A -> C, B -> D and C -> D
// with B taken first, nodes finish as D, B, C, A and the order is A, C, B, D. It starts from
// cleared tables because completeRpo() calls it repeatedly.
std::vector<int> DominatorTree::computeRpo(const ChainIndex& index) {
    rpo.clear();
    rpoNumber.clear();
    const ChainGraph& graph = index.graph();
    const bool post = dir == DomDirection::Post;
    const int virtualExit = static_cast<int>(index.size());
    if (graph.nodes.empty()) return {};
    int root = virtualExit;
    if (!post) {
        root = graph.entry.empty() ? ChainIndex::NONE : index.find(graph.entry);
        // Without an entry that is a node, nothing is numbered and the tree stays empty.
        if (root == ChainIndex::NONE || !index.node(root)) return {};
    }

    std::vector<int> exitIds;
    for (const std::string& exit : exits) exitIds.push_back(index.find(exit));

    // An explicit stack keeps chains of any length off the call stack.
    struct Frame {
        int id;
        std::span<const Edge* const> edges;
        std::size_t next;
    };
    std::vector<char> visited(index.size() + 1, 0);
    std::vector<Frame> stack;
    std::vector<int> postOrder;
    auto push = [&](int id) {
        visited[static_cast<std::size_t>(id)] = 1;
        if (id == virtualExit) {
            stack.push_back({id, {}, 0});
        } else {
            stack.push_back({id, post ? index.incoming(id) : index.outgoing(id), 0});
        }
    };
    push(root);
    while (!stack.empty()) {
        Frame& top = stack.back();
        const bool fromExit = top.id == virtualExit;
        const std::size_t count = fromExit ? exitIds.size() : top.edges.size();
        if (top.next < count) {
            // Advance before push(): growing the stack may move the frames and leave `top`
            // dangling.
            const std::size_t i = top.next++;
            const int successor = fromExit ? exitIds[i] : post ? index.source(top.edges[i]) : index.target(top.edges[i]);
            if (successor == ChainIndex::NONE || visited[static_cast<std::size_t>(successor)]) continue;
            // Ids that occur only as an end of an edge have no node and get no position.
            if (successor != virtualExit && !index.node(successor)) continue;
            push(successor);
        } else {
            postOrder.push_back(top.id);
            stack.pop_back();
        }
    }

    std::vector<int> order(postOrder.rbegin(), postOrder.rend());
    rpo.reserve(order.size());
    rpoNumber.reserve(order.size());
    for (const int id : order) {
        rpo.push_back(id == virtualExit ? std::string(VIRTUAL_EXIT) : index.name(id));
        // The id goes into `rpo` first, since the table reads ids back from there by position.
        rpoNumber.insert(rpo.back(), static_cast<int>(rpo.size() - 1), [&](int n) { return std::string_view(rpo[static_cast<std::size_t>(n)]); });
    }
    return order;
}

// Nodes that reach no exit are numbered one at a time as exits of their own, but stay unlinked.
std::vector<int> DominatorTree::completeRpo(const ChainIndex& index, std::vector<int> order) {
    const ChainGraph& graph = index.graph();
    // Each round adds one exit and renumbers from scratch; the added node gets a position, so the
    // loop ends. A node entered from a numbered one is preferred: if A leads to an exit and also
    // into the endless loop L -> M -> L, L is chosen even when M is listed first.
    for (;;) {
        std::vector<char> numbered(index.size() + 1, 0);
        for (const int id : order) numbered[static_cast<std::size_t>(id)] = 1;
        const Node* chosen = nullptr;
        const Node* firstUnnumbered = nullptr;
        for (const Node& node : graph.nodes) {
            const int id = index.find(node.id);
            if (numbered[static_cast<std::size_t>(id)]) continue;
            if (!firstUnnumbered) firstUnnumbered = &node;
            for (const Edge* edge : index.incoming(id)) {
                if (numbered[static_cast<std::size_t>(index.source(edge))]) {
                    chosen = &node;
                    break;
                }
            }
            if (chosen) break;
        }
        if (!firstUnnumbered) return order;
        exits.push_back(chosen ? chosen->id : firstUnnumbered->id);
        order = computeRpo(index);
    }
}

// Works on positions in `order`, where the root is 0 and its own dominator. A node's immediate
// dominator is the nearest common ancestor of its predecessors, refined until a pass changes
// nothing. Positions that the root cannot reach through the predecessor links keep -1.
void DominatorTree::computeDominators(const ChainIndex& index, const std::vector<int>& order) {
    const std::size_t n = order.size();
    idomNumber.assign(n, -1);
    if (n == 0) return;
    idomNumber[0] = 0;
    const bool post = dir == DomDirection::Post;
    const int virtualExit = static_cast<int>(index.size());

    std::vector<int> position(index.size() + 1, -1);
    for (std::size_t i = 0; i < n; ++i) position[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
    std::vector<char> linked(index.size() + 1, 0);
    for (std::size_t i = 0; i < linkedExitCount && i < exits.size(); ++i) {
        const int id = index.find(exits[i]);
        if (id != ChainIndex::NONE) linked[static_cast<std::size_t>(id)] = 1;
    }

    // Predecessor positions are looked up once, into one array; the passes then work on
    // integers only. Position s owns entries predecessorStart[s] to predecessorStart[s + 1].
    std::vector<int> predecessors;
    std::vector<std::size_t> predecessorStart(n + 1, 0);
    for (std::size_t s = 1; s < n; ++s) {
        predecessorStart[s] = predecessors.size();
        const int id = order[s];
        if (id == virtualExit) continue;
        // Post-dominance runs against the edges, so the targets of a node's outgoing edges act as
        // its predecessors. Those without a position are dropped.
        for (const Edge* edge : post ? index.outgoing(id) : index.incoming(id)) {
            const int p = position[static_cast<std::size_t>(post ? index.target(edge) : index.source(edge))];
            if (p >= 0) predecessors.push_back(p);
        }
        const int v = position[static_cast<std::size_t>(virtualExit)];
        // No edge of the graph stands for the link from the virtual exit, so it is added here. An
        // exit from completeRpo() goes without it: a node L that only loops to itself has a
        // position but no post-dominator.
        if (post && v >= 0 && linked[static_cast<std::size_t>(id)]) predecessors.push_back(v);
    }
    predecessorStart[n] = predecessors.size();

    bool changed = true;
    while (changed) {
        changed = false;
        for (std::size_t s = 1; s < n; ++s) {
            int newIdom = -1;
            for (std::size_t k = predecessorStart[s]; k < predecessorStart[s + 1]; ++k) {
                const int p = predecessors[k];
                // A predecessor without a dominator yet, such as the source of a back edge on the
                // first pass, is skipped. In the order A, C, B, D above, D has predecessors 2 and
                // 1, which meet at 0, so A becomes its dominator.
                if (idomNumber[static_cast<std::size_t>(p)] == -1) continue;
                newIdom = newIdom == -1 ? p : intersect(p, newIdom);
            }
            if (newIdom != -1 && newIdom != idomNumber[s]) {
                idomNumber[s] = newIdom;
                changed = true;
            }
        }
    }
}

// One clock stamps both entry and exit, so a node's interval encloses those of its descendants. A
// root with children 1, 2 and 3 gets 0 to 7, and they get 1 to 2, 3 to 4 and 5 to 6. Positions
// without a dominator are not reached and keep -1.
void DominatorTree::numberTree() {
    const std::size_t n = rpo.size();
    enterTime.assign(n, -1);
    leaveTime.assign(n, -1);
    if (n == 0) return;
    // Children of each position in one array, in position order.
    std::vector<std::size_t> childStart(n + 1, 0);
    for (std::size_t s = 1; s < n; ++s) {
        const int parent = idomNumber[s];
        if (parent >= 0 && parent != static_cast<int>(s)) ++childStart[static_cast<std::size_t>(parent) + 1];
    }
    for (std::size_t i = 0; i < n; ++i) childStart[i + 1] += childStart[i];
    std::vector<int> children(childStart[n]);
    std::vector<std::size_t> fill(childStart.begin(), childStart.end() - 1);
    for (std::size_t s = 1; s < n; ++s) {
        const int parent = idomNumber[s];
        if (parent >= 0 && parent != static_cast<int>(s)) children[fill[static_cast<std::size_t>(parent)]++] = static_cast<int>(s);
    }
    int clock = 0;
    std::vector<std::pair<int, std::size_t>> stack{{0, childStart[0]}};
    enterTime[0] = clock++;
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next < childStart[static_cast<std::size_t>(node) + 1]) {
            // `next` refers into the stack, so it must advance before emplace_back() can move the
            // entries.
            const int child = children[next++];
            enterTime[static_cast<std::size_t>(child)] = clock++;
            stack.emplace_back(child, childStart[static_cast<std::size_t>(child)]);
        } else {
            leaveTime[static_cast<std::size_t>(node)] = clock++;
            stack.pop_back();
        }
    }
}

int DominatorTree::rpoPosition(const std::string& id) const {
    return rpoNumber.find(id, [&](int n) { return std::string_view(rpo[static_cast<std::size_t>(n)]); });
}

// The higher position climbs until both meet, which relies on a dominator having a lower position
// than the nodes below it. The result is -1 when a climb meets a position without a dominator, or
// when one argument is negative and the other climbs to the root.
int DominatorTree::intersect(int a, int b) const {
    while (a != b) {
        while (a > b) {
            if (idomNumber[a] < 0 || idomNumber[a] == a) return -1;
            a = idomNumber[a];
        }
        while (b > a) {
            if (idomNumber[b] < 0 || idomNumber[b] == b) return -1;
            b = idomNumber[b];
        }
    }
    return a;
}

bool DominatorTree::dominates(const std::string& a, const std::string& b) const {
    const int pa = rpoPosition(a);
    const int pb = rpoPosition(b);
    // A numbered node without a dominator does not even dominate itself.
    if (pa < 0 || pb < 0 || idomNumber[pb] == -1) return false;
    // Ancestors in the tree are the nodes whose walk interval holds b's.
    const auto ia = static_cast<std::size_t>(pa), ib = static_cast<std::size_t>(pb);
    return enterTime[ia] >= 0 && enterTime[ib] >= 0 && enterTime[ia] <= enterTime[ib] && leaveTime[ib] <= leaveTime[ia];
}

std::optional<std::string> DominatorTree::idom(const std::string& id) const {
    const int position = rpoPosition(id);
    if (position < 0 || idomNumber[position] == -1) return std::nullopt;
    // In a post-dominator tree this may be VIRTUAL_EXIT, which callers must not look up as a node
    // of the graph.
    return rpo[idomNumber[position]];
}

// The forward answer is the graph's entry as it stands, even if the tree gave it no position.
std::string DominatorTree::getRoot(const ChainGraph& graph) const {
    return dir == DomDirection::Post ? std::string(VIRTUAL_EXIT) : graph.entry;
}

// Successors in the direction of the tree, so a post-dominator tree returns incoming edges. They
// are read from the graph passed in and therefore include back edges that chooseExits() left out.
std::vector<const Edge*> DominatorTree::getSuccessors(const ChainGraph& graph, const std::string& id) const {
    if (dir == DomDirection::Forward) return graph.getOutgoingEdges(id);
    if (isVirtualNode(id)) return {};
    return graph.getIncomingEdges(id);
}

std::vector<const Edge*> DominatorTree::getPredecessors(const ChainGraph& graph, const std::string& id) const {
    if (dir == DomDirection::Forward) return graph.getIncomingEdges(id);
    // The links between the virtual exit and the exits have no Edge, so neither this method nor
    // getSuccessors() reports them.
    if (isVirtualNode(id)) return {};
    return graph.getOutgoingEdges(id);
}

}  // namespace stvcc::cfg
