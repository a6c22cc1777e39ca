// Step lists written with labels and jumps: which parts nest as if/else blocks and loops, which labels stay.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "stvcc/twc/printer/JumpPrinter.h"
#include "stvcc/twc/printer/LoopPatternDetector.h"
#include "stvcc/twc/printer/PrintState.h"
#include "stvcc/twc/printer/PrinterNames.h"
#include "stvcc/twc/printer/StepPrinter.h"

namespace stvcc::twc {

// Label to the index of the step carrying it, over one step list.
using LabelIndex = std::map<std::string, std::size_t>;

class LabelFlowPrinter {
public:
    explicit LabelFlowPrinter(PrintState& state) : m_state(state), m_names(state), m_jumps(state), m_steps(state) {}

    // A step list with its labels and jumps; `loops` (may be null) prints its detected loops as loops.
    void printSteps(std::ostringstream& out, const std::vector<ast::Step>& steps, int indent,
                    const adapters::editor::LoopDetectionResult* loops);
    // A branch of a conditional step: a jump, or a nested step list.
    void printBranchBody(std::ostringstream& out, const ast::Branch& branch, int indent);

private:
    void printStepRange(std::ostringstream& out, const std::vector<ast::Step>& steps, std::size_t from, std::size_t to,
                        int indent, const adapters::editor::LoopDetectionResult* loops, const LabelIndex& labelIndex,
                        bool gotoMode);
    std::size_t printLabelBasedIf(std::ostringstream& out, const std::vector<ast::Step>& steps, std::size_t index,
                                  int indent, const LabelIndex& labelIndex,
                                  const adapters::editor::LoopDetectionResult* loops, bool gotoMode, std::size_t to);

    PrintState& m_state;
    PrinterNames m_names;
    JumpPrinter m_jumps;
    StepPrinter m_steps;
};

// Every goto target and branch label of the steps, at any depth of nested branches.
void collectReferencedLabels(const std::vector<ast::Step>& steps, std::set<std::string>& labels);

}  // namespace stvcc::twc
