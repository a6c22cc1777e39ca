// runGraphChecks: the reachability, integrity and value-range checks a lowered program must pass.
#pragma once

#include "stvcc/Diagnostic.h"
#include "stvcc/SymbolTable.h"
#include "stvcc/cfg/Graph.h"
#include "stvcc/schema/Schema.h"
#include "stvcc/schema/SchemaIndex.h"

namespace stvcc::adapters::validators {

// The three graph checks a lowered program must pass: reachability, integrity and value ranges,
// their findings in that order. `index`, when given, is one already built for the schema.
Diagnostics runGraphChecks(const cfg::Graph& graph, const schema::Schema& schema, const SymbolTable& symbols,
                           const schema::SchemaIndex* index = nullptr);

}  // namespace stvcc::adapters::validators
