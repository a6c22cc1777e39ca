// CfgIntegrityPass: checks a chain graph's own consistency (entry, edge ends, repeated edges).
#pragma once

#include <vector>

#include "stvcc/cfg/ChainIndex.h"
#include "stvcc/ports/validators/ICfgValidator.h"

namespace stvcc::adapters::validators {

// The working flags of the integrity check, kept by a walk over many chains so that each chain
// reuses the storage of the one before; their contents mean nothing between chains.
struct IntegrityScratch {
    std::vector<char> repeated;
};

// The integrity findings of one chain, appended to `found`; `index` is the chain's own.
void checkChainIntegrity(const cfg::ChainGraph& chain, const cfg::ChainIndex& index, Diagnostics& found,
                         IntegrityScratch& scratch);

// Checks the graph's own consistency: an existing entry node, edges between existing nodes,
// no repeated edge. Lowered graphs always pass; graphs assembled elsewhere may not.
class CfgIntegrityPass : public ports::validators::ICfgValidator {
public:
    const char* name() const override { return "CfgIntegrityPass"; }
    Diagnostics validate(const cfg::Graph& graph, const schema::Schema& schema, const SymbolTable& symbols) override;

private:
    Diagnostics m_diagnostics;
};

}  // namespace stvcc::adapters::validators
