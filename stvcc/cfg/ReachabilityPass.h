#pragma once

#include "stvcc/ports/validators/ICfgValidator.h"
#include "stvcc/schema/SchemaIndex.h"

namespace stvcc::adapters::validators {

// Reports chains without entry, nodes unreachable from the entry, and reachable dead ends
// (nodes that reach neither a terminal node nor a loop).
class ReachabilityPass : public ports::validators::ICfgValidator {
public:
    const char* name() const override { return "ReachabilityPass"; }
    Diagnostics validate(const cfg::Graph& graph, const schema::Schema& schema, const SymbolTable& symbols) override;

private:
    void validateChain(const cfg::ChainGraph& chain, const schema::SchemaIndex& schema);

    Diagnostics m_diagnostics;
};

}  // namespace stvcc::adapters::validators
