// The order in which a chain's nodes become actions, and where the jumps between them go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "stvcc/ast/SortedNameMap.h"
#include "stvcc/cfg/ChainIndex.h"
#include "stvcc/cfg/Graph.h"
#include "stvcc/linear/LinearProgram.h"

namespace stvcc::adapters {

// The working lists of one chain, by id number; a linearizer keeps them from chain to chain for
// their storage.
struct ChainContext {
    static constexpr std::size_t NO_ACTION = static_cast<std::size_t>(-1);
    static constexpr auto NO_ID = static_cast<std::uint32_t>(cfg::ChainIndex::NONE);

    std::vector<std::uint32_t> thenTargets;
    std::vector<std::uint32_t> elseTargets;
    std::vector<std::uint32_t> nextTargets;
    std::vector<std::uint32_t> queue;
    std::vector<char> visited;
    // The action order, filled by actionOrder.
    std::vector<std::uint32_t> order;
    // The action each id became (NO_ACTION: none), filled by the chain's linearization.
    std::vector<std::size_t> actionOf;
    // A nop that emitted nothing, by id text -> the id its jumps go to, and the same by id number
    // (NO_ID: not such a nop), filled only when the chain has one.
    ast::SortedNameMap<std::string> aliases;
    std::vector<std::uint32_t> passOn;
    std::vector<std::size_t> metInWalk;  // by place in `aliases`
};

// The action order, breadth first from the entry, as id numbers into `context.order`; empty when
// the entry names nothing.
void actionOrder(const cfg::ChainGraph& chain, const cfg::ChainIndex& index, ChainContext& context);
// The same order as id texts: an entry that nothing names is the whole order.
std::vector<std::string> computeRPO(const cfg::ChainGraph& chain);
// Where the nops without an action pass their jumps on, into `context.aliases` and `context.passOn`.
void passOnNops(const cfg::ChainIndex& index, ChainContext& context);
// A successor slot to patch for each edge of the chain whose source has an action, its target
// passed on by `context.passOn`.
void recordPendingJumps(const cfg::ChainGraph& chain, const cfg::ChainIndex& index, const ChainContext& context,
                        std::vector<linear::PendingJump>& jumps);

}  // namespace stvcc::adapters
