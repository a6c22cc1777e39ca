// Detected loops: while, endless and do-while loops with their break and continue.
#pragma once

#include <sstream>
#include <vector>

#include "stvcc/twc/printer/LoopPatternDetector.h"
#include "stvcc/twc/printer/PrintState.h"
#include "stvcc/twc/printer/StepPrinter.h"

namespace stvcc::twc {

// Writes a loop the detector found in a step list, its body through the label-flow printer.
class LoopPrinter {
public:
    explicit LoopPrinter(PrintState& state) : m_state(state), m_steps(state) {}

    void printWhileLoop(std::ostringstream& out, const adapters::editor::DetectedLoop& loop,
                        const std::vector<ast::Step>& steps, int indent);
    void printInfiniteLoop(std::ostringstream& out, const adapters::editor::DetectedLoop& loop,
                           const std::vector<ast::Step>& steps, int indent);
    void printDoWhileLoop(std::ostringstream& out, const adapters::editor::DetectedLoop& loop,
                          const std::vector<ast::Step>& steps, int indent);

private:
    // A loop body run through loop detection and printed with `context` innermost.
    void printLoopBody(std::ostringstream& out, const std::vector<ast::Step>& body, int indent,
                       LoopPrintContext context);

    PrintState& m_state;
    StepPrinter m_steps;
};

}  // namespace stvcc::twc
