#pragma once

#include "stvcc/cfg/ChainIndex.h"
#include "stvcc/ports/validators/ICfgValidator.h"
#include "stvcc/schema/SchemaIndex.h"

namespace stvcc::adapters::validators {

// The reachability findings of one chain, appended to `found`; `index` is the chain's own.
void checkChainReachability(const cfg::ChainGraph& chain, const cfg::ChainIndex& index,
                            const schema::SchemaIndex& schema, Diagnostics& found);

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
