#pragma once

#include "stvcc/ports/validators/ICfgValidator.h"

namespace stvcc::adapters::validators {

// Checks the graph's own consistency: an existing entry node, edges between existing nodes,
// no repeated edge. Lowered graphs always pass; graphs assembled elsewhere may not.
class CfgIntegrityPass : public ports::validators::ICfgValidator {
public:
    const char* name() const override { return "CfgIntegrityPass"; }
    Diagnostics validate(const cfg::Graph& graph, const schema::Schema& schema, const SymbolTable& symbols) override;

private:
    void validateChain(const cfg::ChainGraph& chain);
    void emitDiagnostic(int code, std::string message);

    Diagnostics m_diagnostics;
};

}  // namespace stvcc::adapters::validators
