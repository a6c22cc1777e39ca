// Random chain graphs for the property tests, with independent dominator and reducibility references.
#pragma once

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "stvcc/cfg/Graph.h"
#include "stvcc/cfg/structure/StructuredFlow.h"

namespace stvcc::cfg::testing {

// Shapes for the seeded property tests. Node ids are drawn so that their byte order has nothing to
// do with the graph's order.
inline std::vector<std::string> shuffledIds(std::size_t count, std::mt19937& random) {
    std::vector<std::string> ids;
    // The id at index i names position i of the graph, so position 0 may well be called n2; the
    // number in an id says nothing about where the node stands.
    for (std::size_t i = 0; i < count; ++i) ids.push_back("n" + std::to_string(i));
    std::shuffle(ids.begin(), ids.end(), random);
    return ids;
}

inline bool chance(std::mt19937& random, double p) { return std::uniform_real_distribution<>(0, 1)(random) < p; }

// The count must be at least 1: for 0, count - 1 wraps round to the largest size_t and the result
// is no valid index. Callers check for an empty list or range first.
inline std::size_t pick(std::mt19937& random, std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
}

// The dominators of every node by iterative data flow over bit sets, from scratch: independent of
// the dominator tree under test. dom[i][j]: node j dominates node i; an unreachable node has none.
inline std::vector<std::vector<bool>> dataFlowDominators(const ChainGraph& graph) {
    const std::size_t n = graph.nodes.size();
    std::map<std::string, std::size_t> indexOf;
    // Walking down from the last node lets the first of several nodes with the same id win, as its
    // write comes last.
    for (std::size_t i = n; i-- > 0;) indexOf[graph.nodes[i].id] = i;
    std::vector<std::vector<std::size_t>> preds(n), succs(n);
    for (const Edge& e : graph.edges) {
        const auto from = indexOf.find(e.from), to = indexOf.find(e.to);
        if (from == indexOf.end() || to == indexOf.end()) continue;
        preds[to->second].push_back(from->second);
        succs[from->second].push_back(to->second);
    }
    std::vector<bool> reachable(n, false);
    const auto entry = indexOf.find(graph.entry);
    if (entry != indexOf.end()) {
        std::vector<std::size_t> stack{entry->second};
        reachable[entry->second] = true;
        while (!stack.empty()) {
            const std::size_t v = stack.back();
            stack.pop_back();
            for (const std::size_t w : succs[v]) {
                if (!reachable[w]) {
                    reachable[w] = true;
                    stack.push_back(w);
                }
            }
        }
    }
    std::vector<std::vector<bool>> dom(n, std::vector<bool>(n, false));
    for (std::size_t i = 0; i < n; ++i) {
        // This test also guards the use of entry below: when the entry is unknown nothing is
        // reachable, so the end iterator is not dereferenced.
        if (!reachable[i]) continue;
        if (i == entry->second) {
            dom[i][i] = true;
        } else {
            // Start from the largest set and only shrink it. Starting empty would go wrong in
            // loops: for a>b b>c c>b, b would meet {a} with the still empty set of c, and a would
            // never appear among its dominators. From the full set, b settles at {a, b} and c at
            // {a, b, c}.
            dom[i] = reachable;
        }
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = 0; i < n; ++i) {
            // The entry keeps itself as its only dominator, even when edges lead back to it.
            if (!reachable[i] || i == entry->second) continue;
            // All true is the neutral start for an intersection. A reachable node other than the
            // entry has at least one reachable predecessor, so the set does get narrowed below.
            std::vector<bool> meet(n, true);
            for (const std::size_t p : preds[i]) {
                if (!reachable[p]) continue;
                for (std::size_t j = 0; j < n; ++j) meet[j] = meet[j] && dom[p][j];
            }
            meet[i] = true;
            if (meet != dom[i]) {
                dom[i] = std::move(meet);
                changed = true;
            }
        }
    }
    return dom;
}

// Reducibility by T1/T2 reduction (drop self loops, fold a node into its only predecessor), which
// knows nothing of dominators. Only the reachable part counts.
inline bool isReducible(const ChainGraph& graph) {
    std::vector<std::string> ids;
    for (const Node& node : graph.nodes) ids.push_back(node.id);
    auto indexOf = [&](const std::string& id) {
        return static_cast<int>(std::find(ids.begin(), ids.end(), id) - ids.begin());
    };
    const int n = static_cast<int>(ids.size());
    const int entry = indexOf(graph.entry);
    // An unknown id gets the index n, so a graph without nodes or with an unknown entry counts as
    // reducible.
    if (entry >= n) return true;
    std::vector<std::set<int>> succ(static_cast<std::size_t>(n));
    // Both ends must name nodes of the graph, because the index is used directly. The set merges
    // parallel edges, such as both branches of a test going to one node, so they count as one
    // predecessor later.
    for (const Edge& e : graph.edges) succ[static_cast<std::size_t>(indexOf(e.from))].insert(indexOf(e.to));
    std::vector<bool> alive(static_cast<std::size_t>(n), false);
    std::vector<int> stack{entry};
    alive[static_cast<std::size_t>(entry)] = true;
    while (!stack.empty()) {
        const int v = stack.back();
        stack.pop_back();
        for (const int w : succ[static_cast<std::size_t>(v)]) {
            if (!alive[static_cast<std::size_t>(w)]) {
                alive[static_cast<std::size_t>(w)] = true;
                stack.push_back(w);
            }
        }
    }
    for (bool folded = true; folded;) {
        folded = false;
        // Repeated in each round because a fold can create a self loop: folding b into a when b>a
        // leaves a>a. It also ensures that the only predecessor found below is never v itself.
        for (int v = 0; v < n; ++v) succ[static_cast<std::size_t>(v)].erase(v);
        for (int v = 0; v < n && !folded; ++v) {
            if (!alive[static_cast<std::size_t>(v)] || v == entry) continue;
            int onlyPred = -1, preds = 0;
            for (int p = 0; p < n; ++p) {
                if (alive[static_cast<std::size_t>(p)] && succ[static_cast<std::size_t>(p)].count(v)) {
                    ++preds;
                    onlyPred = p;
                }
            }
            if (preds != 1) continue;
            // The predecessor takes over the successors of v. These are two different sets, so the
            // inserts do not disturb the walk over the successors of v.
            auto& into = succ[static_cast<std::size_t>(onlyPred)];
            into.erase(v);
            for (const int w : succ[static_cast<std::size_t>(v)]) into.insert(w);
            alive[static_cast<std::size_t>(v)] = false;
            folded = true;
        }
    }
    // The entry is never folded, so one node is the least that can remain. For e>a a>b b>a, b
    // folds into a, the self loop goes and a folds into e: reducible. With e>b added, a and b keep
    // two predecessors each, and three nodes remain.
    return std::count(alive.begin(), alive.end(), true) == 1;
}

// Draws forward edges first, position by position, and only marks the ways back. It then gives
// positions without a way in one from an earlier position, computes the dominators of that forward
// graph, and uses them to choose where the marked slots lead. The result may still hold
// unreachable nodes, which randomGraph filters out.
inline ChainGraph randomGraphAttempt(std::mt19937& random, std::size_t size, double backEdges, bool toDominatorsOnly) {
    const std::vector<std::string> ids = shuffledIds(size, random);
    ChainGraph graph;
    graph.name = "random";
    enum class Shape { Plain, TwoWay, Return };
    std::vector<Shape> shapes(size);
    std::vector<std::vector<int>> slots(size);  // -1 empty, -2 a way back to fill in later
    for (std::size_t i = 0; i < size; ++i) {
        const double roll = std::uniform_real_distribution<>(0, 1)(random);
        // About 40% tests, 10% returns and the rest plain actions. The last position never becomes
        // a test, as it has no later position to branch to.
        shapes[i] = i + 1 < size && roll < 0.4 ? Shape::TwoWay : roll > 0.9 ? Shape::Return : Shape::Plain;
        if (shapes[i] == Shape::Return) {
            slots[i] = {-1};
            continue;
        }
        slots[i].assign(shapes[i] == Shape::TwoWay ? 2 : 1, -1);
        for (int& slot : slots[i]) {
            if (chance(random, backEdges)) {
                slot = -2;
            } else if (i + 1 < size && chance(random, 0.85)) {
                // The target is one of the next four positions at most, fewer near the end: with
                // size 6 and i 3, min(2, 4) leaves positions 4 and 5. A slot that misses both
                // draws stays empty, and the chain ends there.
                slot = static_cast<int>(i + 1 + pick(random, std::min<std::size_t>(size - i - 1, 4)));
            }
        }
    }
    // Every node needs a way in from an earlier one: take a free slot, or make one.
    for (std::size_t j = 1; j < size; ++j) {
        bool entered = false;
        for (std::size_t i = 0; i < j && !entered; ++i) {
            for (const int slot : slots[i]) entered |= slot == static_cast<int>(j);
        }
        if (entered) continue;
        std::vector<std::pair<std::size_t, std::size_t>> free;
        for (std::size_t i = 0; i < j; ++i) {
            if (shapes[i] == Shape::Return) continue;
            for (std::size_t s = 0; s < slots[i].size(); ++s) {
                // Slots marked as a way back count as free too, so a repair may use one up. Slots
                // that already have a target are not touched, so no position loses the way in it
                // had.
                if (slots[i][s] < 0) free.emplace_back(i, s);
            }
        }
        if (free.empty()) {
            // Every earlier slot is taken: a return becomes an action, or an action a test.
            for (std::size_t i = 0; i < j; ++i) {
                if (shapes[i] == Shape::Return) {
                    shapes[i] = Shape::Plain;
                    slots[i] = {static_cast<int>(j)};
                    break;
                }
                if (shapes[i] == Shape::Plain) {
                    // The existing target becomes the Then branch and j the Else branch, since
                    // build reads the kind from the slot's place.
                    shapes[i] = Shape::TwoWay;
                    slots[i].push_back(static_cast<int>(j));
                    break;
                }
            }
        } else {
            const auto [i, s] = free[pick(random, free.size())];
            slots[i][s] = static_cast<int>(j);
        }
    }
    // Runs twice, so it clears the graph first. In the first run the marked slots are still
    // negative and are skipped, which leaves just the forward edges; the second run includes the
    // ways back.
    auto build = [&] {
        graph.nodes.clear();
        graph.edges.clear();
        for (std::size_t i = 0; i < size; ++i) {
            Node node;
            node.id = ids[i];
            node.blockName = shapes[i] == Shape::TwoWay ? "if" : shapes[i] == Shape::Return ? "return" : "set";
            graph.nodes.push_back(node);
            for (std::size_t s = 0; s < slots[i].size(); ++s) {
                if (slots[i][s] < 0) continue;
                const EdgeKind kind = shapes[i] == Shape::TwoWay ? (s == 0 ? EdgeKind::Then : EdgeKind::Else)
                                                                : EdgeKind::Next;
                graph.edges.push_back({ids[i], ids[static_cast<std::size_t>(slots[i][s])], kind});
            }
        }
        graph.entry = size ? ids[0] : "";
    };
    build();
    // Dominators of the forward graph stay right for the final one: an edge from i to a node that
    // dominates i opens no path around a dominator. In the diamond 0>1 0>2 1>3 2>3, position 3 may
    // go back to 0 or to itself, but not to 1 or 2.
    const auto dom = dataFlowDominators(graph);
    for (std::size_t i = 0; i < size; ++i) {
        for (int& slot : slots[i]) {
            if (slot != -2) continue;
            std::vector<int> targets;
            // Forward edges only lead to later positions, so a dominator of i is never after i and
            // the bound loses none. Position i itself is included, which allows self loops.
            for (std::size_t d = 0; d <= i; ++d) {
                if (!toDominatorsOnly || dom[i][d]) targets.push_back(static_cast<int>(d));
            }
            // The list is empty when ways back are limited to dominators and i is unreachable, as
            // it then has no dominators; the slot becomes empty.
            slot = targets.empty() ? -1 : targets[pick(random, targets.size())];
        }
    }
    build();
    return graph;
}

// A random chain graph whose nodes are all reachable from the entry, two-way actions with "if",
// some returns. `backEdges` asks for ways back; `toDominatorsOnly` keeps them reducible by
// sending each to a node that dominates its source.
inline ChainGraph randomGraph(std::mt19937& random, std::size_t size, double backEdges, bool toDominatorsOnly) {
    // An attempt can fail: if position 0 is a test leading to 2 and 3, position 1 finds no free
    // slot and no return or plain action to change. Such a graph is thrown away, and the next
    // attempt goes on with the advanced random state.
    for (;;) {
        ChainGraph graph = randomGraphAttempt(random, size, backEdges, toDominatorsOnly);
        std::set<std::string> reached{graph.entry};
        std::vector<std::string> stack{graph.entry};
        while (!stack.empty()) {
            const std::string id = stack.back();
            stack.pop_back();
            for (const Edge& edge : graph.edges) {
                if (edge.from == id && reached.insert(edge.to).second) stack.push_back(edge.to);
            }
        }
        // A graph without nodes must return here: the reached set still holds the entry string, so
        // the sizes 1 and 0 would never match and the loop would not end.
        if (graph.nodes.empty() || reached.size() == graph.nodes.size()) return graph;
    }
}

// The graph with its nodes and edges in another order.
inline ChainGraph permuted(ChainGraph graph, std::mt19937& random) {
    // The entry and the edges refer to nodes by id and each edge carries its own kind, so the
    // order holds no meaning that shuffling could lose.
    std::shuffle(graph.nodes.begin(), graph.nodes.end(), random);
    std::shuffle(graph.edges.begin(), graph.edges.end(), random);
    return graph;
}

// The graph as parseGraph text, for failure messages.
inline std::string graphText(const ChainGraph& graph) {
    // A test n3 going to n1 and n0 reads as n3=if?n1/n0, a plain action as n1=set>n0, after the
    // prefix that names the entry.
    std::string out = "entry " + graph.entry + ":";
    for (const Node& node : graph.nodes) {
        out += " " + node.id + "=" + node.blockName;
        for (const Edge& edge : graph.edges) {
            if (edge.from == node.id) out += std::string(edge.kind == EdgeKind::Next ? ">" : edge.kind == EdgeKind::Then ? "?" : "/") + edge.to;
        }
    }
    return out;
}

}  // namespace stvcc::cfg::testing
