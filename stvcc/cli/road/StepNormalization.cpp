// Folding goto-only steps for the image and unfolding a container's "goto" blocks for printing.
#include "stvcc/cli/road/StepNormalization.h"

#include <utility>

using stvcc::ast::Step;

namespace {

bool isGotoOnlyNop(const Step& step) {
    return step.blockName == "nop" && !step.fields.label && step.fields.gotoTarget;
}

bool canTakeJump(const Step& step) {
    return step.blockName != "nop" && step.blockName != "return" && !step.isConditional() && !step.fields.gotoTarget;
}

template <typename Rewrite>
void forNestedSteps(std::vector<Step>& steps, Rewrite rewrite) {
    for (Step& step : steps) {
        for (auto* branch : {&step.fields.thenBranch, &step.fields.elseBranch}) {
            if (branch->has_value()) {
                if (auto* nested = std::get_if<std::vector<Step>>(&**branch)) {
                    rewrite(*nested);
                }
            }
        }
    }
}

template <typename Rewrite>
void forEveryChain(stvcc::ast::Program& program, Rewrite rewrite) {
    for (auto& page : program.pages) {
        for (auto& chain : page.chains) {
            rewrite(chain.steps);
        }
    }
}

}  // namespace

// Folds in place: a list the parser sized exactly keeps its block, so the program's steps stay
// where they were read, chain beside chain, and free as one piece when a chain is released.
// Nested lists are folded as their step is passed, so each step is visited once.
void normalizeNopToGoto(std::vector<Step>& steps) {
    std::size_t kept = 0;
    for (std::size_t index = 0; index < steps.size(); ++index, ++kept) {
        Step& step = steps[index];
        if (step.isConditional()) {
            for (auto* branch : {&step.fields.thenBranch, &step.fields.elseBranch}) {
                if (!branch->has_value()) continue;
                if (auto* nested = std::get_if<std::vector<Step>>(&**branch)) normalizeNopToGoto(*nested);
            }
        } else if (index + 1 < steps.size() && canTakeJump(step) && isGotoOnlyNop(steps[index + 1])) {
            const Step& jump = steps[index + 1];
            step.fields.gotoTarget = jump.fields.gotoTarget;
            step.location.gotoSpan = jump.location.statementSpan;
            if (kept != index) steps[kept] = std::move(step);
            ++index;
            continue;
        }
        if (kept != index) steps[kept] = std::move(step);
    }
    steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(kept), steps.end());
}

void normalizeTwcAst(stvcc::ast::Program& program) {
    forEveryChain(program, normalizeNopToGoto);
}

void normalizeGotoToNop(std::vector<Step>& steps) {
    for (Step& step : steps) {
        if (step.blockName == "goto" && step.fields.gotoTarget) {
            step.blockName = "nop";
            step.params.clear();
        }
    }
    forNestedSteps(steps, normalizeGotoToNop);
}

void normalizeAstForTwcPrint(stvcc::ast::Program& program) {
    forEveryChain(program, normalizeGotoToNop);
}
