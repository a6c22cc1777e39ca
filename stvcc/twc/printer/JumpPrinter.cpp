// Label lines, goto lines, and jumps written as the break or continue of the loops being printed.
#include "stvcc/twc/printer/JumpPrinter.h"

#include "stvcc/twc/printer/PrinterText.h"

namespace stvcc::twc {

void JumpPrinter::printLabelLine(std::ostringstream& out, const std::string& label, int indent) {
    writeIndent(out, indent);
    out << m_names.printableName("label", label) << ":\n";
}

void JumpPrinter::printGotoLine(std::ostringstream& out, const std::string& label, int indent) {
    writeIndent(out, indent);
    out << "goto " << m_names.printableName("label", label) << '\n';
}

void JumpPrinter::printJump(std::ostringstream& out, const std::string& target, int indent) {
    const std::vector<LoopPrintContext>& loopStack = m_state.loopStack;
    if (!loopStack.empty()) {
        const LoopPrintContext& innermost = loopStack.back();
        if (innermost.breakLabel == target || innermost.continueLabel == target) {
            const bool isBreak = innermost.breakLabel == target;
            if (isBreak) m_state.jumpedLabels.insert(target);
            writeIndent(out, indent);
            out << (isBreak ? "break" : "continue") << '\n';
            return;
        }
        // Leaving an enclosing loop that the text names L: the reader reserves L's exit marker
        // "L_end" for its own, so a goto to it and a label line of it would not read back.
        for (auto loop = loopStack.rbegin() + 1; loop != loopStack.rend(); ++loop) {
            if (loop->breakLabel != target || target != loop->continueLabel + "_end" ||
                loop->continueLabel.starts_with("_loop_")) {
                continue;
            }
            m_state.jumpedLabels.insert(target);
            writeIndent(out, indent);
            out << "break " << m_names.printableName("label", loop->continueLabel) << '\n';
            return;
        }
    }
    printGotoLine(out, target, indent);
}

}  // namespace stvcc::twc
