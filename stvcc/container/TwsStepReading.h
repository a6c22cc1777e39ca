// One diagram object being read into its step: the action, its slots and the step's parameters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "stvcc/ast/Program.h"
#include "stvcc/container/SlotReader.h"
#include "stvcc/container/TwsReaderState.h"

namespace stvcc::adapters {

class TwsStepReading {
public:
    TwsStepReading(TwsReaderState& state, const std::string& action, const SlotReader& slots, ast::Step& step)
        : m_state(state), m_action(action), m_slots(slots), m_step(step) {}

    TwsReaderState& state() const { return m_state; }
    const std::string& action() const { return m_action; }
    const SlotReader& slots() const { return m_slots; }
    std::size_t count() const { return m_slots.size(); }
    // The step's parameter of this name, made when missing.
    ast::Value& param(std::string_view name) { return m_step.params[m_state.paramNames(name)]; }
    void error(const std::string& message) { emitError(m_state, message); }

private:
    TwsReaderState& m_state;
    const std::string& m_action;
    const SlotReader& m_slots;
    ast::Step& m_step;
};

}  // namespace stvcc::adapters
