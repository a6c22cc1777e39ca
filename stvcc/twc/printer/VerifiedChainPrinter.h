// A chain body printed from the chain's control-flow graph: structured into nested blocks and loops, else in goto form.
#pragma once

#include <sstream>

#include "stvcc/twc/printer/PrintState.h"

namespace stvcc::twc {

class VerifiedChainPrinter {
public:
    explicit VerifiedChainPrinter(PrintState& state) : m_state(state) {}

    // A chain body from the chain's graph: nested if, while, do and scope blocks when the graph
    // structures, else every action under a label in one `scope _cfg_exit` with explicit jumps.
    // Appends one record to the state's `chainPrints`; throws only std::bad_alloc, when memory runs out.
    void print(std::ostringstream& out, const ast::Chain& chain, int indent);
    // The head of a conditional step, without brace or line end. Throws std::invalid_argument
    // for a step it cannot write as a condition.
    void printConditionHead(std::ostringstream& out, const ast::Step& step, int indent);

    PrintState& state() const { return m_state; }

private:
    PrintState& m_state;
};

}  // namespace stvcc::twc
