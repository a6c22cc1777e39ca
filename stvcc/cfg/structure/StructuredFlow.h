// StructuredFlow: the node kinds and value records of structured trees, and FlowError.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace stvcc::cfg {

// What a node of a structured tree does; the verifier's reading of each kind is its meaning.
enum class FlowKind : int {
    Sequence = 0,      // children in order
    Region = 1,        // one body; a BreakRegion with the same identity continues after it
    Loop = 2,          // endless loop; identity is the head action, the body's first action
    While = 3,         // head's Then enters the body, Else leaves
    Until = 4,         // head's Else enters the body, Then leaves
    DoWhile = 5,       // body first, then the identity's Then repeats it and Else leaves
    Action = 6,        // one action with one successor
    Finish = 7,        // a return action
    Condition = 8,     // two children: the Then branch, then the Else branch
    BreakRegion = 9,   // to the continuation of the enclosing region with this identity
    ContinueLoop = 10, // back to the head of the enclosing loop with this identity
    BreakLoop = 11,    // to the continuation of the enclosing While or Until with this identity
    // The names the printer and the editor writers use for the three transfers.
    ExitRegion = BreakRegion,
    Continue = ContinueLoop,
    Break = BreakLoop,
};

// One node of a structured tree: a plain value, copies are deep.
struct StructuredFlow {
    FlowKind kind = FlowKind::Sequence;
    std::string identity;
    std::vector<StructuredFlow> children;

    bool operator==(const StructuredFlow&) const = default;
};

// A node over children moved in; a braced list of children would copy every subtree.
inline StructuredFlow flowNode(FlowKind kind, std::string identity, StructuredFlow child) {
    StructuredFlow node{kind, std::move(identity), {}};
    node.children.push_back(std::move(child));
    return node;
}

inline StructuredFlow flowNode(FlowKind kind, std::string identity, StructuredFlow first, StructuredFlow second) {
    StructuredFlow node{kind, std::move(identity), {}};
    node.children.reserve(2);
    node.children.push_back(std::move(first));
    node.children.push_back(std::move(second));
    return node;
}

// Why a chain graph could not be structured: kind 1 irreducible control flow, 0 anything else.
struct FlowError {
    int kind = 0;
    std::string message;

    bool operator==(const FlowError&) const = default;
};

}  // namespace stvcc::cfg
