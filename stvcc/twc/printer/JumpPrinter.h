// Label lines, goto lines, and jumps written as the break or continue of the loops being printed.
#pragma once

#include <sstream>
#include <string>

#include "stvcc/twc/printer/PrintState.h"
#include "stvcc/twc/printer/PrinterNames.h"

namespace stvcc::twc {

class JumpPrinter {
public:
    explicit JumpPrinter(PrintState& state) : m_state(state), m_names(state) {}

    void printLabelLine(std::ostringstream& out, const std::string& label, int indent);
    void printGotoLine(std::ostringstream& out, const std::string& label, int indent);
    // A jump as `break`/`continue` of the innermost loop being printed, as `break L` out of an
    // enclosing loop the text names L, or as a goto line.
    void printJump(std::ostringstream& out, const std::string& target, int indent);

private:
    PrintState& m_state;
    PrinterNames m_names;
};

}  // namespace stvcc::twc
