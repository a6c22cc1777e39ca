// The device numbers of a graph's names for scripts, given before the chains are linearized.
#include "stvcc/linear/VariableIndexingPass.h"

#include "stvcc/linear/Linearizer.h"

namespace stvcc::adapters {

// Turns table positions into the 16-bit numbers by which scripts name globals, constants and local
// constants. The positions of the first two come from the Linearizer's own index builders, so both
// sides agree on the order; local constants take their ids from the schema. Each builder fills its
// own map and reads none of the others.
VariableIndexMap VariableIndexingPass::build(const cfg::Graph& graph, const schema::Schema* schema) const {
    VariableIndexMap map;
    buildGlobalIndices(graph, schema, map.globals);
    buildConstIndices(graph, schema, map.consts);
    buildLocalConstIndices(graph, schema, map.localConsts);
    return map;
}

void VariableIndexingPass::buildGlobalIndices(const cfg::Graph& graph, const schema::Schema* schema,
                                              std::map<std::string, std::uint16_t>& globals) const {
    for (const auto& [key, position] : Linearizer::buildGlobalVarIndex(graph, schema)) {
        // With the base 0xC000, position 5 becomes 0xC005. Position 0x4000 would be the first to
        // wrap to 0.
        const auto number = static_cast<std::uint16_t>(linear::GLOBAL_BASE + position);
        globals[key] = number;
        // The source name becomes a second key for the same number, overwriting an entry already
        // there.
        if (auto var = graph.vars.find(key); var != graph.vars.end() && var->second.sourceName) {
            globals[*var->second.sourceName] = number;
        }
    }
}

void VariableIndexingPass::buildConstIndices(const cfg::Graph& graph, const schema::Schema* schema,
                                             std::map<std::string, std::uint16_t>& consts) const {
    for (const auto& [name, position] : Linearizer::buildConstVarIndex(graph, schema)) {
        const auto number = static_cast<std::uint16_t>(linear::CONST_BASE + position);
        consts[name] = number;
        if (auto def = graph.consts.find(name); def != graph.consts.end() && def->second.sourceName) {
            consts[*def->second.sourceName] = number;
        }
        // The constant table holds scripts too, so a name is looked for in both graph maps.
        if (auto script = graph.scripts.find(name); script != graph.scripts.end() && script->second.sourceName) {
            consts[*script->second.sourceName] = number;
        }
    }
}

void VariableIndexingPass::buildLocalConstIndices(const cfg::Graph&, const schema::Schema* schema,
                                                  std::map<std::string, std::uint16_t>& localConsts) const {
    if (!schema) return;
    for (const auto& [name, def] : schema->localConsts) {
        const auto number = static_cast<std::uint16_t>((linear::LOCAL_CONST_BASE + def.id) & 0xFFFF);
        localConsts[name] = number;
        // Aliases share the number of their constant.
        for (const std::string& alias : def.aliases) localConsts[alias] = number;
    }
}

}  // namespace stvcc::adapters
