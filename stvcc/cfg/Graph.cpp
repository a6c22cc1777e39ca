// Edge kind names and the chain graph's own node and edge look-ups.
#include "stvcc/cfg/Graph.h"

#include <algorithm>

namespace stvcc::cfg {

const char* edgeKindName(EdgeKind kind) {
    switch (kind) {
        case EdgeKind::Next: return "Next";
        case EdgeKind::Then: return "Then";
        case EdgeKind::Else: return "Else";
    }
    // Reached only by a value that is none of the enumerators, such as one cast from a number.
    return "Unknown";
}

// Successor order puts Else before Then; outgoingEdgeLess, and through it ChainIndex's sorted
// lists, depend on these ranks.
int edgeKindRank(EdgeKind kind) {
    switch (kind) {
        case EdgeKind::Next: return 0;
        case EdgeKind::Else: return 1;
        case EdgeKind::Then: return 2;
    }
    return 3;
}

bool outgoingEdgeLess(const Edge& a, const Edge& b) {
    const int ra = edgeKindRank(a.kind);
    const int rb = edgeKindRank(b.kind);
    if (ra != rb) return ra < rb;
    // Targets compare as text, not by number: an id ending in _10 comes before one ending in _2.
    return a.to < b.to;
}

// With duplicate ids the first node in the list wins. The pointer holds only while `nodes` is not
// changed.
const Node* ChainGraph::getNode(const std::string& id) const {
    for (const Node& node : nodes) {
        if (node.id == id) return &node;
    }
    return nullptr;
}

std::vector<const Edge*> ChainGraph::getOutgoingEdges(const std::string& id) const {
    std::vector<const Edge*> out;
    for (const Edge& edge : edges) {
        if (edge.from == id) out.push_back(&edge);
    }
    // Stable, so edges of equal kind and target keep their edge-list order.
    std::stable_sort(out.begin(), out.end(), [](const Edge* a, const Edge* b) { return outgoingEdgeLess(*a, *b); });
    return out;
}

std::vector<const Edge*> ChainGraph::getIncomingEdges(const std::string& id) const {
    std::vector<const Edge*> in;
    for (const Edge& edge : edges) {
        if (edge.to == id) in.push_back(&edge);
    }
    return in;
}

}  // namespace stvcc::cfg
