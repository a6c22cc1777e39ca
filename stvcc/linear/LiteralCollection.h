// Which parameter values of the graph need a table cell: pooled string literals and numeric keys.
#pragma once

#include <set>
#include <string>

#include "stvcc/cfg/Graph.h"
#include "stvcc/linear/LinearizerState.h"

namespace stvcc::adapters {

// Scans the graph before the tables are built, so that they, and the numbers scripts are given,
// hold every literal the parameter words will look up.
class LiteralCollection {
public:
    explicit LiteralCollection(LinearizerState& state) : m_state(state) {}

    // Files one value text: a quoted text or a plain non-number into `strings` (when given), a
    // number's key into `numbers`.
    static void collectLiteralFromValue(const std::string& valueText, std::set<std::string>& numbers,
                                        std::set<std::string>* strings);
    // Refills the state's string globals and string literal pool from the whole graph.
    void preCollectStringLiterals(const cfg::Graph& graph);
    // Adds the numeric keys of the whole graph's literals to `numbers`.
    void collectLiftedLiterals(const cfg::Graph& graph, std::set<std::string>& numbers) const;

    // The string globals of the graph, and no literal yet.
    void resetStringPools(const cfg::Graph& graph);
    // One walk for both rules: the pooled string literals and the numeric keys of the global
    // table, each when asked for (not null).
    void collectTableLiterals(const cfg::Graph& graph, std::set<std::string>* strings,
                              std::set<std::string>* numbers) const;

private:
    LinearizerState& m_state;
};

}  // namespace stvcc::adapters
