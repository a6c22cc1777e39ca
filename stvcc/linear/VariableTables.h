// The constant and global tables of the linear program: their order, their cells and their size.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "stvcc/cfg/Graph.h"
#include "stvcc/linear/LinearProgram.h"
#include "stvcc/linear/LinearizerState.h"

namespace stvcc::adapters {

// Builds both tables before the chains: declared constants, scripts, mandatory constants and
// pooled string literals in one sorted order; globals and numeric literal keys in another.
class VariableTables {
public:
    // The compiled scripts may be null; they must outlive the tables.
    VariableTables(LinearizerState& state, const linear::CompiledScripts* compiledScripts)
        : m_state(state), m_compiledScripts(compiledScripts) {}

    struct SortedConstEntry {
        std::string name;
        std::string sortKey;
        std::string value;
        std::string type;
    };

    struct GlobalEntry {
        std::string name;  // a global's name, or a numeric literal's key
        bool isLiteral = false;
        const cfg::VarDef* var = nullptr;  // a global's declaration in the graph
    };

    // Both tables of `program`, from the string literal pool and the numeric keys collected.
    void build(const cfg::Graph& graph, const std::set<std::string>& numbers, linear::LinearProgram& program);

    std::vector<SortedConstEntry> collectAndSortConstants(const cfg::Graph& graph) const;
    // Both take the entries of collectAndSortConstants, so one linearize() collects them once.
    void buildConstantIndices(const std::vector<SortedConstEntry>& entries, IndexMap& constIndex);
    std::vector<linear::Variable> convertConstants(const std::vector<SortedConstEntry>& entries);
    // The global table's order, with the numeric keys collected from the graph or given.
    std::vector<GlobalEntry> orderGlobals(const cfg::Graph& graph) const;
    std::vector<GlobalEntry> orderGlobals(const cfg::Graph& graph, const std::set<std::string>& numbers) const;
    void appendUserGlobal(const std::string& name, const cfg::VarDef& var, linear::LinearProgram& program);
    // Reports each table beyond the device numbers of its kind.
    void checkTableSizes(const linear::LinearProgram& program);

private:
    LinearizerState& m_state;
    const linear::CompiledScripts* m_compiledScripts;
};

}  // namespace stvcc::adapters
