// ReachabilityPass: chains without entry, unreachable nodes and reachable dead ends.
#pragma once

#include <cstdint>
#include <vector>

#include "stvcc/cfg/ChainIndex.h"
#include "stvcc/ports/validators/ICfgValidator.h"
#include "stvcc/schema/SchemaIndex.h"

namespace stvcc::adapters::validators {

// The working arrays of the reachability check, kept by a walk over many chains so that each
// chain reuses the storage of the one before; their contents mean nothing between chains.
struct ReachabilityScratch {
    std::vector<std::uint32_t> words;
    std::vector<char> flags;
};

// The reachability findings of one chain, appended to `found`; `index` is the chain's own.
void checkChainReachability(const cfg::ChainGraph& chain, const cfg::ChainIndex& index,
                            const schema::SchemaIndex& schema, Diagnostics& found, ReachabilityScratch& scratch);

// Reports chains without entry, nodes unreachable from the entry, and reachable dead ends
// (nodes that reach neither a terminal node nor a loop).
class ReachabilityPass : public ports::validators::ICfgValidator {
public:
    const char* name() const override { return "ReachabilityPass"; }
    Diagnostics validate(const cfg::Graph& graph, const schema::Schema& schema, const SymbolTable& symbols) override;

private:
    Diagnostics m_diagnostics;
};

}  // namespace stvcc::adapters::validators
