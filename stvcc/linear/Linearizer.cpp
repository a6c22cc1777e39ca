// The linearizer: a checked graph as the linear program the device image is written from.
#include "stvcc/linear/Linearizer.h"

#include <set>
#include <string>
#include <utility>

namespace stvcc::adapters {

using linear::LinearProgram;
using linear::MAX_TABLE_CELLS;

// Turns a checked graph into a linear program in a fixed order: literals are gathered first, then
// the two tables are built, then the chains are made, since their words refer to table positions.
// The parts hand results to each other through `m_state`, which must be declared before them
// because they are constructed from it. Errors gather in its diagnostics, and a program is
// returned only when that list stays empty.
Linearizer::Linearizer(const schema::Schema* schema, const linear::CompiledScripts* compiledScripts)
    : m_state(schema),
      m_literals(m_state),
      m_tables(m_state, compiledScripts),
      m_words(m_state),
      m_chains(m_state, m_words) {}

// Uses a throwaway state, so no running linearization is disturbed. The index of a name is its
// place in the sorted order, and no compiled scripts are needed for that.
IndexMap Linearizer::buildGlobalVarIndex(const cfg::Graph& graph, const schema::Schema* schema) {
    LinearizerState state(schema);
    IndexMap index;
    const auto order = VariableTables(state, nullptr).orderGlobals(graph);
    for (std::size_t i = 0; i < order.size(); ++i) index[order[i].name] = static_cast<std::uint16_t>(i);
    return index;
}

// The literals must be pooled before the constants are sorted, because both steps meet in the same
// local state.
IndexMap Linearizer::buildConstVarIndex(const cfg::Graph& graph, const schema::Schema* schema) {
    LinearizerState state(schema);
    LiteralCollection(state).preCollectStringLiterals(graph);
    VariableTables tables(state, nullptr);
    IndexMap index;
    tables.buildConstantIndices(tables.collectAndSortConstants(graph), index);
    return index;
}

Result<LinearProgram, Diagnostics> Linearizer::linearize(const cfg::Graph& graph, const SymbolTable& symbols) {
    return linearizeGraph(graph, symbols, nullptr);
}

// The named parameter binds as a const graph, while the second pointer gives write access to the
// same chains so that they can be emptied.
Result<LinearProgram, Diagnostics> Linearizer::linearize(cfg::Graph&& graph, const SymbolTable& symbols) {
    return linearizeGraph(graph, symbols, &graph.chains);
}

Result<LinearProgram, Diagnostics> Linearizer::linearizeGraph(const cfg::Graph& graph, const SymbolTable& symbols,
                                                             std::vector<cfg::ChainGraph>* release) {
    LinearizerDiagnostics& diagnostics = m_state.diagnostics;
    diagnostics.clear();
    LinearProgram program;
    m_state.positions.follow(&program);
    if (graph.version < 0 || graph.version > 0xFFFF) {
        diagnostics.report("program version " + std::to_string(graph.version) +
                           " does not fit the image's 16-bit field");
    }
    // Version 65536 would become 0 here, but the report above already rules out a result.
    program.version = static_cast<std::uint16_t>(graph.version);

    // Must come before the collection, which reads the string globals set here to tell names from
    // literals.
    m_literals.resetStringPools(graph);
    std::set<std::string> numbers;
    m_literals.collectTableLiterals(graph, &m_state.stringLiterals, &numbers);
    m_tables.build(graph, numbers, program);
    // Words built on overlapping positions would be wrong; stop before the chains.
    if (!diagnostics.list.empty()) {
        m_state.positions.follow(nullptr);
        return Result<LinearProgram, Diagnostics>(diagnostics.list);
    }

    // A chain that passes a count of the image, or lifts a table's literals beyond its device
    // numbers, is the last one made: the rest could only add to the same refusal.
    m_state.limitPassed = false;
    program.chains.reserve(graph.chains.size());
    for (std::size_t c = 0; c < graph.chains.size() && !m_state.limitPassed; ++c) {
        m_state.chainNumber = c + 1;
        program.chains.push_back(m_chains.linearizeChain(graph.chains[c], program, symbols));
        // Dropped before the chain is released, so that a span pointer set for it does not outlive
        // it.
        m_state.diagnostics.chainSpan = nullptr;
        // Emptied in place: the vector keeps its size, so the loop's index and bound stay valid.
        if (release != nullptr) (*release)[c] = cfg::ChainGraph();
        if (program.consts.size() > MAX_TABLE_CELLS || program.globals.size() > MAX_TABLE_CELLS) {
            m_state.limitPassed = true;
        }
    }
    diagnostics.context = {};
    diagnostics.node = nullptr;
    diagnostics.chainSpan = nullptr;
    // `program` is a local that is moved out below, so the positions must stop following it first.
    m_state.positions.follow(nullptr);
    m_tables.checkTableSizes(program);
    if (!diagnostics.list.empty()) return Result<LinearProgram, Diagnostics>(diagnostics.list);
    return Result<LinearProgram, Diagnostics>::ok(std::move(program));
}

}  // namespace stvcc::adapters
