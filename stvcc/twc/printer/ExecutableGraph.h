// A chain graph reduced to its actions: routing-only nodes removed, nodes in walk order.
#pragma once

#include <set>
#include <stdexcept>
#include <string>

#include "stvcc/cfg/Graph.h"

namespace stvcc::twc::detail {

// An action that no path from the chain's entry reaches.
class UnreachableInput : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The chain graph without its routing-only nodes (a "nop" not in `keep` only passes control on):
// nodes in the order a walk from the entry discovers them, following Next, Then, Else edges;
// edges that leave the chain dropped. With `allowUnreachable` the actions no path reaches follow,
// each seeding a walk of its own; without it the first of them throws UnreachableInput. A graph
// that is not one (duplicate ids, dangling edges, routing cycles or forks) throws
// std::invalid_argument.
cfg::ChainGraph executableGraph(const cfg::ChainGraph& graph, const std::set<std::string>& keep,
                                bool allowUnreachable);

}  // namespace stvcc::twc::detail
