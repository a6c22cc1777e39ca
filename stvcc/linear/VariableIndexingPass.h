// The device numbers of a graph's names for scripts, given before the chains are linearized.
#pragma once

#include "stvcc/cfg/Graph.h"
#include "stvcc/linear/VariableIndexMap.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::adapters {

// Numbers every global, constant, script and local constant the way the linearizer will, so
// scripts can be compiled before the chains. Source names get the number of their declaration.
class VariableIndexingPass {
public:
    // The schema may be null.
    VariableIndexMap build(const cfg::Graph& graph, const schema::Schema* schema) const;

    void buildGlobalIndices(const cfg::Graph& graph, const schema::Schema* schema,
                            std::map<std::string, std::uint16_t>& globals) const;
    void buildConstIndices(const cfg::Graph& graph, const schema::Schema* schema,
                           std::map<std::string, std::uint16_t>& consts) const;
    void buildLocalConstIndices(const cfg::Graph& graph, const schema::Schema* schema,
                                std::map<std::string, std::uint16_t>& localConsts) const;
};

}  // namespace stvcc::adapters
