// The linearizer: a checked graph as the linear program the device image is written from.
#pragma once

#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/SymbolTable.h"
#include "stvcc/cfg/Graph.h"
#include "stvcc/linear/ChainLinearizer.h"
#include "stvcc/linear/LinearProgram.h"
#include "stvcc/linear/LinearizerState.h"
#include "stvcc/linear/LiteralCollection.h"
#include "stvcc/linear/ParameterWords.h"
#include "stvcc/linear/TablePositions.h"
#include "stvcc/linear/VariableTables.h"
#include "stvcc/ports/ILinearizer.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::adapters {

// Builds the device's constant and global tables from a checked graph and turns every chain into
// actions with 16-bit parameter words. One instance serves one linearize() call at a time.
//
// Where the source format would write something other than the program says (an unresolvable
// name as device number 0, a value cut to 16 bits, a dropped list item, a table so large that the
// device-number ranges overlap), an error diagnostic is reported and no program is returned.
class Linearizer : public ports::ILinearizer {
public:
    // Both may be null; both must outlive the linearizer.
    Linearizer(const schema::Schema* schema, const linear::CompiledScripts* compiledScripts);
    // Its parts keep a reference to its state.
    Linearizer(const Linearizer&) = delete;
    Linearizer& operator=(const Linearizer&) = delete;

    Result<linear::LinearProgram, Diagnostics> linearize(const cfg::Graph& graph, const SymbolTable& symbols) override;
    // The same from a graph handed over: each chain is released once its actions are made.
    Result<linear::LinearProgram, Diagnostics> linearize(cfg::Graph&& graph, const SymbolTable& symbols);

    // Positions the two tables will have, without building a program.
    static IndexMap buildGlobalVarIndex(const cfg::Graph& graph, const schema::Schema* schema);
    static IndexMap buildConstVarIndex(const cfg::Graph& graph, const schema::Schema* schema);

private:
    // `release`: the graph's chains, when each goes once linearized.
    Result<linear::LinearProgram, Diagnostics> linearizeGraph(const cfg::Graph& graph, const SymbolTable& symbols,
                                                              std::vector<cfg::ChainGraph>* release);

    LinearizerState m_state;
    LiteralCollection m_literals;
    VariableTables m_tables;
    ParameterWords m_words;
    ChainLinearizer m_chains;
};

}  // namespace stvcc::adapters
