// One chain of the graph as device actions with successor slots to patch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stvcc/SymbolTable.h"
#include "stvcc/cfg/ChainIndex.h"
#include "stvcc/cfg/Graph.h"
#include "stvcc/linear/ActionOrder.h"
#include "stvcc/linear/LinearProgram.h"
#include "stvcc/linear/LinearizerState.h"
#include "stvcc/linear/ParameterWords.h"

namespace stvcc::adapters {

// The trigger's id and words, then an action for each node that emits one, in action order;
// stops at the first count the image cannot hold.
class ChainLinearizer {
public:
    ChainLinearizer(LinearizerState& state, ParameterWords& words) : m_state(state), m_words(words) {}

    linear::LinearChain linearizeChain(const cfg::ChainGraph& chain, linear::LinearProgram& program,
                                       const SymbolTable& symbols);
    linear::Action convertNode(const cfg::Node& node, linear::LinearProgram& program, const SymbolTable& symbols);

private:
    std::uint16_t getTriggerId(const std::string& eventName);
    // The opcode of a block already looked up (null: not in the schema).
    std::uint8_t opcode(const std::string& blockName, const schema::BlockDef* block);
    linear::Action convertNode(const cfg::Node& node, const schema::BlockDef* block, linear::LinearProgram& program,
                               const SymbolTable& symbols);
    // The id of a schema entry; 0, reported, when the entry is missing or its id is not hex text.
    std::uint32_t schemaId(const char* kind, const std::string& name, const std::string* idText);

    LinearizerState& m_state;
    ParameterWords& m_words;
    ChainContext m_context;
    // The index of the chain being made, rebuilt in place for each chain.
    cfg::ChainIndex m_index;
    // The words of the action being made: its record then gets them in one allocation of their size.
    std::vector<std::uint16_t> m_actionWords;
};

}  // namespace stvcc::adapters
