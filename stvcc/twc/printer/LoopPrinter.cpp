// Detected loops: while, endless and do-while loops with their break and continue.
#include "stvcc/twc/printer/LoopPrinter.h"

#include <variant>

#include "stvcc/twc/printer/LabelFlowPrinter.h"
#include "stvcc/twc/printer/PrinterText.h"

namespace stvcc::twc {

using adapters::editor::DetectedLoop;
using adapters::editor::LoopDetectionResult;
using adapters::editor::LoopPatternDetector;
using Steps = std::vector<ast::Step>;

namespace {

// A body step as the loop prints it: jumps back to the header are the loop itself, and plain
// jumps to the loop's end or to its continue point are break and continue.
ast::Step loopBodyStep(ast::Step step, const DetectedLoop& loop) {
    // A jump back to the header is dropped first, because the loop statement repeats by itself; a
    // nop that did nothing else leaves here as a plain nop, while an action keeps its work and
    // loses only the jump.
    if (step.fields.gotoTarget == loop.headerLabel) step.fields.gotoTarget.reset();
    // Only a nop may turn into break or continue, since replacing the block name of an action
    // would lose the action. The target is known to be set from here on, so an absent end or
    // continue label below never compares equal to it.
    if (step.blockName != "nop" || !step.fields.gotoTarget) return step;
    if (step.fields.gotoTarget == loop.endLabel) {
        step.blockName = "__break__";
        step.fields.gotoTarget.reset();
    } else if (step.fields.gotoTarget == loop.continueLabel) {
        step.blockName = "__continue__";
        step.fields.gotoTarget.reset();
    }
    return step;
}

}  // namespace

// Detection runs again on the body because loop indices are positions in the list they were found
// in, and the body is a new list. The context is on top of the stack only while the body prints,
// so the push and the pop must stay paired.
void LoopPrinter::printLoopBody(std::ostringstream& out, const Steps& body, int indent, LoopPrintContext context) {
    m_state.loopStack.push_back(std::move(context));
    const LoopDetectionResult detected = LoopPatternDetector().detect(body, "");
    LabelFlowPrinter(m_state).printSteps(out, body, indent, &detected);
    m_state.loopStack.pop_back();
}

void LoopPrinter::printWhileLoop(std::ostringstream& out, const DetectedLoop& loop, const Steps& steps, int indent) {
    if (loop.headerIndex >= steps.size()) return;
    const ast::Step& header = steps[loop.headerIndex];
    if (header.ui) printUiAnnotation(out, *header.ui, indent);
    writeIndent(out, indent);
    out << "while ";
    // The loop runs on the else side here, so the header's condition means leave. It is printed as
    // an endless loop that opens with that test and a break: at indent 4 the test stands at 8, its
    // break at 12.
    if (loop.negated) {
        out << "true";
    } else {
        m_steps.printComparison(out, header, false);
    }
    out << " {\n";
    if (loop.negated) {
        m_steps.printIfCondition(out, header, indent + 4);
        out << " {\n";
        writeIndent(out, indent + 8);
        out << "break\n";
        writeIndent(out, indent + 4);
        out << "}\n";
    }

    LoopPrintContext context{loop.headerLabel, loop.exitLabel ? loop.exitLabel : loop.endLabel};
    // With neither an exit nor an end label, the label of the step after the header serves, as
    // that is where control falls when the loop ends. It may still be unset.
    if (!context.breakLabel && loop.headerIndex + 1 < steps.size()) {
        context.breakLabel = steps[loop.headerIndex + 1].fields.label;
    }
    const auto& looping = loop.negated ? header.fields.elseBranch : header.fields.thenBranch;
    Steps body;
    if (looping) {
        // A branch that holds no step list gives an empty body. Otherwise the last step is left
        // out as the back edge, so three steps print as two; the empty check keeps end() - 1
        // valid.
        if (const auto* list = std::get_if<Steps>(&*looping); list != nullptr && !list->empty()) {
            body.assign(list->begin(), list->end() - 1);
        }
    }
    printLoopBody(out, body, indent + 4, std::move(context));
    writeIndent(out, indent);
    out << "}\n";

    // When the step after the header carries the exit label, falling out of the loop already
    // arrives there. Otherwise the jump has to be written after the closing brace.
    if (loop.exitLabel &&
        !(loop.headerIndex + 1 < steps.size() && steps[loop.headerIndex + 1].fields.label == loop.exitLabel)) {
        LabelFlowPrinter(m_state).printBranchBody(out, ast::Branch(*loop.exitLabel), indent);
    }
}

void LoopPrinter::printInfiniteLoop(std::ostringstream& out, const DetectedLoop& loop, const Steps& steps, int indent) {
    writeIndent(out, indent);
    out << "while true {\n";
    Steps body;
    for (std::size_t i : loop.bodyIndices) {
        if (i >= steps.size()) continue;
        ast::Step step = steps[i];
        // The label goes from the copy only, as the loop line takes its place; loopBodyStep
        // compares against the label kept in the loop.
        if (i == loop.headerIndex) step.fields.label.reset();
        body.push_back(loopBodyStep(std::move(step), loop));
    }
    printLoopBody(out, body, indent + 4, LoopPrintContext{loop.headerLabel, loop.endLabel});
    writeIndent(out, indent);
    out << "}\n";
}

void LoopPrinter::printDoWhileLoop(std::ostringstream& out, const DetectedLoop& loop, const Steps& steps, int indent) {
    writeIndent(out, indent);
    out << "do {\n";
    const bool hasCondition = loop.conditionIndex && *loop.conditionIndex < steps.size();
    // With a continue label, continue has to reach the closing condition; without one the header
    // label stands in.
    LoopPrintContext context{loop.continueLabel.value_or(loop.headerLabel), loop.endLabel};
    if (!context.breakLabel && hasCondition && *loop.conditionIndex + 1 < steps.size()) {
        context.breakLabel = steps[*loop.conditionIndex + 1].fields.label;
    }
    Steps body;
    // The header is not among the body indices, so it is added first. With header 2 and condition
    // 5 the body is steps 2, 3 and 4, and step 5 becomes the closing line.
    if (loop.headerIndex < steps.size()) {
        ast::Step header = steps[loop.headerIndex];
        header.fields.label.reset();
        body.push_back(loopBodyStep(std::move(header), loop));
    }
    for (std::size_t i : loop.bodyIndices) {
        if (i < steps.size()) body.push_back(loopBodyStep(steps[i], loop));
    }
    printLoopBody(out, body, indent + 4, std::move(context));

    if (!hasCondition) {
        writeIndent(out, indent);
        out << "} while true\n";
        return;
    }
    const ast::Step& condition = steps[*loop.conditionIndex];
    if (condition.ui) printUiAnnotation(out, *condition.ui, indent);
    writeIndent(out, indent);
    if (StepPrinter::hasComparison(condition)) {
        out << "} while ";
        // A negated condition tests the exit, so the flag is passed on for the comparison to be
        // written the other way round.
        m_steps.printComparison(out, condition, loop.negated);
        out << '\n';
    } else {
        out << "} while true\n";
    }
}

}  // namespace stvcc::twc
