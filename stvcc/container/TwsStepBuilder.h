// One diagram object as one step: its block, then its parameters by the action's step reader.
#pragma once

#include <nlohmann/json.hpp>

#include "stvcc/ast/Program.h"
#include "stvcc/container/TwsReaderState.h"

namespace stvcc::adapters {

class TwsStepBuilder {
public:
    explicit TwsStepBuilder(TwsReaderState& state) : m_state(state) {}

    // Always a step; every problem is reported in the state's diagnostics.
    ast::Step buildStep(const nlohmann::json& object);

private:
    // False, after reporting why, when an "InitCan" object's self reception slot is no list value
    // the schema's range takes; the step then keeps only its block.
    bool checkSelfReception(const nlohmann::json& object);

    TwsReaderState& m_state;
};

}  // namespace stvcc::adapters
