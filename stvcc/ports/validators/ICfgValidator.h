// ICfgValidator: a check over a lowered graph that reports its findings.
#pragma once

#include "stvcc/Diagnostic.h"
#include "stvcc/SymbolTable.h"
#include "stvcc/cfg/Graph.h"
#include "stvcc/ports/validators/IValidator.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::ports::validators {

// A check over the lowered graph; callers run reachability, integrity and range in this order.
class ICfgValidator : public IValidator {
public:
    virtual Diagnostics validate(const cfg::Graph& graph, const schema::Schema& schema,
                                 const SymbolTable& symbols) = 0;
};

}  // namespace stvcc::ports::validators
