// A chain graph reduced to its actions: routing-only nodes removed, nodes in walk order.
#include "stvcc/twc/printer/ExecutableGraph.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace stvcc::twc::detail {

namespace {

using namespace std::string_view_literals;

// Discovery order of a node's successors: its own next step, then the then branch, then the else.
int discoveryRank(cfg::EdgeKind kind) {
    switch (kind) {
        case cfg::EdgeKind::Next: return 0;
        case cfg::EdgeKind::Then: return 1;
        case cfg::EdgeKind::Else: return 2;
    }
    return 3;
}

class Walk {
public:
    Walk(const cfg::ChainGraph& graph, const std::set<std::string>& keep) : m_graph(graph), m_keep(keep) {
        for (const cfg::Node& node : graph.nodes) {
            if (!m_nodes.emplace(node.id, &node).second) throw std::invalid_argument("duplicate node in source CFG");
        }
        for (const cfg::Edge& edge : graph.edges) {
            if (m_nodes.count(edge.from) == 0 || m_nodes.count(edge.to) == 0) {
                throw std::invalid_argument("dangling edge in source CFG");
            }
            m_out[std::string_view(edge.from)].push_back(&edge);
        }
    }

    // The action control reaches from `start` through routing-only nodes; empty when it leaves the
    // chain. The id returned is the graph's own text, not a copy.
    const std::string& resolve(const std::string& start) const {
        static const std::string none;
        std::set<std::string_view> passed;
        const std::string* id = &start;
        while (!id->empty()) {
            const auto node = m_nodes.find(*id);
            if (node == m_nodes.end()) throw std::invalid_argument("missing CFG entry");
            if (node->second->blockName != "nop"sv || m_keep.count(*id) != 0) return *id;
            if (!passed.insert(*id).second) throw std::invalid_argument("cycle of routing-only nodes");
            const auto& edges = out(*id);
            if (edges.size() > 1) throw std::invalid_argument("routing node has multiple successors");
            id = edges.empty() ? &none : &edges.front()->to;
        }
        return *id;
    }

    cfg::ChainGraph run(bool allowUnreachable) {
        cfg::ChainGraph result;
        result.name = m_graph.name;
        result.trigger = m_graph.trigger;
        result.pageId = m_graph.pageId;
        result.pageName = m_graph.pageName;
        result.entry = resolve(m_graph.entry);
        if (!result.entry.empty()) {
            discover(result.entry);
        } else if (allowUnreachable) {
            seed();
        }
        for (std::size_t i = 0; i < m_worklist.size(); ++i) {
            const std::string_view id = m_worklist[i];
            result.nodes.push_back(*m_nodes.at(id));
            std::vector<const cfg::Edge*> edges = out(id);
            std::stable_sort(edges.begin(), edges.end(), [](const cfg::Edge* a, const cfg::Edge* b) {
                return discoveryRank(a->kind) < discoveryRank(b->kind);
            });
            for (const cfg::Edge* edge : edges) {
                const std::string& target = resolve(edge->to);
                if (target.empty()) continue;
                result.edges.push_back({std::string(id), target, edge->kind});
                if (m_visited.count(target) == 0) discover(target);
            }
            if (allowUnreachable && i + 1 == m_worklist.size()) seed();
        }
        for (const cfg::Node& node : m_graph.nodes) {
            if (node.blockName != "nop"sv && m_visited.count(node.id) == 0) {
                throw UnreachableInput("unreachable action: " + node.id);
            }
        }
        return result;
    }

private:
    const std::vector<const cfg::Edge*>& out(std::string_view id) const {
        static const std::vector<const cfg::Edge*> none;
        const auto found = m_out.find(id);
        return found == m_out.end() ? none : found->second;
    }

    void discover(std::string_view id) {
        m_visited.insert(id);
        m_worklist.push_back(id);
    }

    // The first action in graph order not yet discovered starts the next walk. Nodes before the
    // cursor resolved to nothing or to a discovered action, and stay so.
    void seed() {
        for (; m_seedCursor < m_graph.nodes.size(); ++m_seedCursor) {
            const std::string& target = resolve(m_graph.nodes[m_seedCursor].id);
            if (!target.empty() && m_visited.count(target) == 0) {
                discover(target);
                return;
            }
        }
    }

    const cfg::ChainGraph& m_graph;
    const std::set<std::string>& m_keep;
    // Only looked up by id; the order of the walk comes from the graph and the worklist. Every id
    // is a view of the graph's own text, which outlives the walk.
    std::unordered_map<std::string_view, const cfg::Node*> m_nodes;
    std::unordered_map<std::string_view, std::vector<const cfg::Edge*>> m_out;
    std::unordered_set<std::string_view> m_visited;
    std::vector<std::string_view> m_worklist;
    std::size_t m_seedCursor = 0;
};

}  // namespace

cfg::ChainGraph executableGraph(const cfg::ChainGraph& graph, const std::set<std::string>& keep,
                                bool allowUnreachable) {
    return Walk(graph, keep).run(allowUnreachable);
}

}  // namespace stvcc::twc::detail
