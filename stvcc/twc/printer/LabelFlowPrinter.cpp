// Step lists written with labels and jumps: which parts nest as if/else blocks and loops, which labels stay.
#include "stvcc/twc/printer/LabelFlowPrinter.h"

#include <algorithm>
#include <variant>

#include "stvcc/twc/TwcParser.h"
#include "stvcc/twc/printer/LoopPrinter.h"
#include "stvcc/twc/printer/PrinterText.h"

namespace stvcc::twc {

using adapters::editor::DetectedLoop;
using adapters::editor::DetectedLoopKind;
using adapters::editor::LoopDetectionResult;
using adapters::editor::LoopPatternDetector;
using Steps = std::vector<ast::Step>;

namespace {

// Null stands for two cases, an absent branch and a branch that holds nested steps, so it does not
// tell them apart. The pointer refers into the step itself and is good only while that step stays
// unchanged.
const std::string* branchLabel(const ast::OptionalBranch& branch) {
    return branch ? std::get_if<std::string>(&*branch) : nullptr;
}

// If two steps carry the same label the later one wins, since each assignment overwrites the index
// stored before.
LabelIndex buildLabelIndex(const Steps& steps) {
    LabelIndex index;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].fields.label) index[*steps[i].fields.label] = i;
    }
    return index;
}

// An unset label and a label that no step of this list carries both give nullopt. printStepRange
// takes the second as a jump that leaves the list.
std::optional<std::size_t> indexOf(const LabelIndex& labels, const std::optional<std::string>& label) {
    if (!label) return std::nullopt;
    const auto found = labels.find(*label);
    if (found == labels.end()) return std::nullopt;
    return found->second;
}

// Where control really goes from `index`: through plain jumps, at most one move per step.
std::size_t resolveJumps(const Steps& steps, std::size_t index, const LabelIndex& labels) {
    // Counting the moves against the list size ends a ring of jumps: with two nops that jump to
    // each other in a list of five steps, the loop stops after five moves on one of the two.
    for (std::size_t moves = 0; moves < steps.size() && index < steps.size(); ++moves) {
        const ast::Step& step = steps[index];
        if (step.blockName != "nop" || step.isConditional()) break;
        const auto next = indexOf(labels, step.fields.gotoTarget);
        if (!next || *next == index) break;
        index = *next;
    }
    return index;
}

// The mode is chosen once for the whole list, when some shape in it does not fit nested if/else
// blocks. printStepRange then writes label and goto lines instead of nesting.
bool decidesGotoMode(const Steps& steps, const LabelIndex& labels, const LoopDetectionResult* loops) {
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const ast::Step& step = steps[k];
        if (step.blockName != "if") continue;
        const std::string* thenLabel = branchLabel(step.fields.thenBranch);
        const std::string* elseLabel = branchLabel(step.fields.elseBranch);
        if (thenLabel == nullptr || elseLabel == nullptr) continue;
        const auto t = labels.find(*thenLabel);
        const auto e = labels.find(*elseLabel);
        if (t == labels.end() || e == labels.end()) continue;
        // One branch has to begin right after the if for blocks to work. With the if at 3 and
        // targets at 5 and 8, step 4 belongs to neither branch, so the list needs gotos.
        if (std::min(t->second, e->second) > k + 1) return true;
        // Branches that meet at the same step once plain jumps are followed leave no steps to put
        // in either block.
        if (resolveJumps(steps, t->second, labels) == resolveJumps(steps, e->second, labels)) return true;
    }
    for (std::size_t k = 0; k < steps.size(); ++k) {
        // A nop that jumps back is passed over, because a detected loop can close with one. A jump
        // that fits no loop still counts through unresolvedGotos below.
        if (steps[k].blockName == "nop") continue;
        const auto target = indexOf(labels, steps[k].fields.gotoTarget);
        if (target && *target < k) return true;
    }
    return loops != nullptr && !loops->unresolvedGotos.empty();
}

// Jump targets of a step and of its nested branches at any depth.
template <typename Visit>
void forEachJumpTarget(const ast::Step& step, const Visit& visit) {
    if (step.fields.gotoTarget) visit(*step.fields.gotoTarget);
    for (const auto* branch : {&step.fields.thenBranch, &step.fields.elseBranch}) {
        if (!*branch) continue;
        if (const auto* label = std::get_if<std::string>(&**branch)) {
            visit(*label);
        } else {
            for (const auto& nested : std::get<Steps>(**branch)) forEachJumpTarget(nested, visit);
        }
    }
}

bool startsWith(const std::string& text, std::string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// Restores the kept labels of the enclosing range when a range is done.
class KeptLabelsScope {
public:
    // The old set is moved out before the local one takes its place, so labels of the enclosing
    // range must already be merged into `local`. printStepRange does that just before it builds
    // the scope.
    KeptLabelsScope(std::set<std::string>& kept, std::set<std::string> local) : m_kept(kept), m_saved(std::move(kept)) {
        m_kept = std::move(local);
    }
    ~KeptLabelsScope() { m_kept = std::move(m_saved); }
    KeptLabelsScope(const KeptLabelsScope&) = delete;
    KeptLabelsScope& operator=(const KeptLabelsScope&) = delete;

private:
    std::set<std::string>& m_kept;
    std::set<std::string> m_saved;
};

// Whether printed statements jump to `label` by name.
bool namesLabel(std::string_view text, const std::string& label) {
    // The newline ends the match at the full label: without it a search for "L" would also accept
    // "goto L_end". The label has to come in its printed form.
    for (const char* jump : {"goto ", "break ", "continue "}) {
        if (text.find(jump + label + "\n") != std::string_view::npos) return true;
    }
    return false;
}

bool endsWithLabelLine(const std::ostringstream& out) {
    const std::string_view text = out.view();
    return text.size() >= 2 && text.substr(text.size() - 2) == ":\n";
}

}  // namespace

// Labels are added to what the set already holds, so printSteps can gather those of several lists
// in the shared state.
void collectReferencedLabels(const Steps& steps, std::set<std::string>& labels) {
    for (const auto& step : steps) forEachJumpTarget(step, [&](const std::string& label) { labels.insert(label); });
}

// Prepares what printStepRange relies on: the label index, the referenced labels in the shared
// state and the goto mode. All three are worked out on the whole list, before the trailing returns
// are cut off.
void LabelFlowPrinter::printSteps(std::ostringstream& out, const Steps& steps, int indent,
                            const LoopDetectionResult* loops) {
    const LabelIndex labels = buildLabelIndex(steps);
    collectReferencedLabels(steps, m_state.referencedLabels);
    const bool gotoMode = decidesGotoMode(steps, labels, loops);
    // Returns at the very end need no statement: the chain ends there anyway.
    std::size_t end = steps.size();
    while (end > 0 && steps[end - 1].blockName == "return" && !steps[end - 1].fields.label) --end;
    // The full list goes along with the shortened end, because label and loop indices count from
    // its start.
    printStepRange(out, steps, 0, end, indent, loops, labels, gotoMode);
}

// Works in three stages: choose the loops to print and the steps they cover, decide which labels
// must stay, then write the steps of [from, to) in order. Nested if blocks call it again for their
// part of the same list, so indices are positions in the whole list.
void LabelFlowPrinter::printStepRange(std::ostringstream& out, const Steps& steps, std::size_t from, std::size_t to,
                                int indent, const LoopDetectionResult* loops, const LabelIndex& labelIndex,
                                bool gotoMode) {
    std::map<std::size_t, const DetectedLoop*> loopTable;
    std::set<std::size_t> covered;
    std::set<std::string> localKept;
    std::set<std::string> suppressedEnds;

    if (loops != nullptr) {
        std::set<std::size_t> nested;
        for (const auto& loop : loops->loops) {
            for (std::size_t i : loop.bodyIndices) {
                // An infinite loop lists its own header in its body. Without this test it would
                // count as nested in itself and get no entry in the table.
                if (i != loop.headerIndex) nested.insert(i);
            }
        }
        for (const auto& loop : loops->loops) {
            if (nested.count(loop.headerIndex) != 0 || loop.headerIndex >= steps.size()) continue;
            // Loops on a wait_until step, here as header and below as do-while condition, get no
            // table entry and cover nothing. Unless another loop covers them, their steps are
            // written one by one.
            if (steps[loop.headerIndex].blockName == "wait_until") continue;
            if (loop.kind == DetectedLoopKind::DoWhile && loop.conditionIndex && *loop.conditionIndex < steps.size() &&
                steps[*loop.conditionIndex].blockName == "wait_until") {
                continue;
            }
            loopTable[loop.headerIndex] = &loop;
            // What must be covered depends on where the detector puts the body. A while loop keeps
            // it inside the header's branch, so the header alone is enough; a do-while with header
            // 2, condition 5 and back edge 6 covers 2 to 6.
            switch (loop.kind) {
                case DetectedLoopKind::DoWhile:
                    covered.insert(loop.headerIndex);
                    covered.insert(loop.bodyIndices.begin(), loop.bodyIndices.end());
                    if (loop.conditionIndex) covered.insert(*loop.conditionIndex);
                    if (loop.backEdgeIndex) covered.insert(*loop.backEdgeIndex);
                    break;
                case DetectedLoopKind::Infinite:
                    covered.insert(loop.bodyIndices.begin(), loop.bodyIndices.end());
                    if (loop.backEdgeIndex) covered.insert(*loop.backEdgeIndex);
                    break;
                case DetectedLoopKind::While: covered.insert(loop.headerIndex); break;
            }
            if (loop.endLabel) {
                const auto end = std::find_if(steps.begin(), steps.end(), [&](const ast::Step& step) {
                    return step.fields.label == loop.endLabel;
                });
                // Only a nop that carries the end label is covered. A real step with that label
                // must still be printed.
                if (end != steps.end() && end->blockName == "nop") covered.insert(static_cast<std::size_t>(end - steps.begin()));
            }
        }
    }

    if (gotoMode) {
        for (std::size_t i = from; i < to; ++i) {
            // Jumps of covered steps are left out here, because the text of a printed loop is
            // searched later for jumps to its label.
            if (covered.count(i) != 0) continue;
            forEachJumpTarget(steps[i], [&](const std::string& target) {
                const auto header = labelIndex.find(target);
                if (startsWith(target, "_loop_") || (header != labelIndex.end() && loopTable.count(header->second) != 0)) {
                    localKept.insert(target);
                }
            });
        }
    }
    for (const auto& [header, loop] : loopTable) {
        if (loop->kind != DetectedLoopKind::While || !loop->exitLabel) continue;
        // If the exit label is on the step right after the header, leaving the loop falls through
        // to it. Otherwise it goes into both sets: a label line needs a referenced label, and a
        // kept one is printed even after a break to it.
        if (header + 1 < steps.size() && steps[header + 1].fields.label == loop->exitLabel) continue;
        localKept.insert(*loop->exitLabel);
        m_state.referencedLabels.insert(*loop->exitLabel);
    }
    // Must come before the scope below replaces the shared set, or blocks nested in this range
    // would lose the labels that the enclosing range keeps.
    localKept.insert(m_state.keptLabels.begin(), m_state.keptLabels.end());
    const KeptLabelsScope keptScope(m_state.keptLabels, localKept);
    for (const auto& [header, loop] : loopTable) {
        // A loop printed under the name L reserves "L_end" for the reader, so no label line may be
        // written for it. With "_loop_1" kept, "_loop_1_end" is suppressed.
        if (localKept.count(loop->headerLabel) != 0 && loop->endLabel == loop->headerLabel + "_end") {
            suppressedEnds.insert(*loop->endLabel);
        }
    }

    // A label must be followed by a statement: a labelled "nop" that writes nothing is written
    // as "nop" where the label would otherwise stand before a closing brace or another label.
    auto finishBareLabel = [&](std::size_t i) {
        if (i + 1 >= to || steps[i + 1].fields.label) {
            writeIndent(out, indent);
            out << "nop\n";
        }
    };

    // Each path advances i itself, since an if with blocks moves it past all the steps it has
    // printed.
    for (std::size_t i = from; i < to && i < steps.size();) {
        const ast::Step& step = steps[i];
        const std::optional<std::string>& label = step.fields.label;
        if (covered.count(i) != 0) {
            if (const auto loop = loopTable.find(i); loop != loopTable.end()) {
                // The loop is written to a buffer first: only its finished text shows whether
                // something inside jumps to it by name, and the label line has to stand before
                // that text.
                std::ostringstream text;
                const DetectedLoop& detected = *loop->second;
                LoopPrinter loopPrinter(m_state);
                switch (detected.kind) {
                    case DetectedLoopKind::DoWhile: loopPrinter.printDoWhileLoop(text, detected, steps, indent); break;
                    case DetectedLoopKind::While: loopPrinter.printWhileLoop(text, detected, steps, indent); break;
                    case DetectedLoopKind::Infinite: loopPrinter.printInfiniteLoop(text, detected, steps, indent); break;
                }
                if (label && (localKept.count(*label) != 0 ||
                              namesLabel(text.view(), m_names.printableName("label", *label)))) {
                    // Two label lines in a row would leave the first without a statement. A goto
                    // to the loop's own label fills the gap and leads where control was going
                    // anyway.
                    if (endsWithLabelLine(out)) m_jumps.printGotoLine(out, *label, indent);
                    m_jumps.printLabelLine(out, *label, indent);
                    m_state.jumpedLabels.insert(*label);
                    // The loop may get its name only at this point, when its label was not kept
                    // beforehand, so its end label is suppressed here as well.
                    if (detected.endLabel == *label + "_end") suppressedEnds.insert(*detected.endLabel);
                }
                out << text.view();
            } else if (gotoMode && step.blockName == "nop" && label && localKept.count(*label) != 0 &&
                       suppressedEnds.count(*label) == 0 && m_state.jumpedLabels.count(*label) == 0) {
                m_jumps.printLabelLine(out, *label, indent);
                m_state.jumpedLabels.insert(*label);
                if (!step.fields.gotoTarget) finishBareLabel(i);
            }
            ++i;
            continue;
        }

        bool labelPrinted = false;
        // A label line needs a jump that refers to the label, and must not be the reserved end of
        // a named loop. A label already reached by a printed break is dropped unless it is kept.
        if (gotoMode && label && suppressedEnds.count(*label) == 0 &&
            (localKept.count(*label) != 0 || m_state.jumpedLabels.count(*label) == 0) &&
            m_state.referencedLabels.count(*label) != 0) {
            m_jumps.printLabelLine(out, *label, indent);
            labelPrinted = true;
        }
        if (step.blockName == "if" && (branchLabel(step.fields.thenBranch) || branchLabel(step.fields.elseBranch))) {
            i = printLabelBasedIf(out, steps, i, indent, labelIndex, loops, gotoMode, to);
            continue;
        }
        const auto target = indexOf(labelIndex, step.fields.gotoTarget);
        // A goto to the following step is plain fall-through: at step 4 a target at 5 writes
        // nothing, while one at 7 or outside the list is a jump away.
        const bool jumpsAway = step.fields.gotoTarget && (!target || *target != i + 1);
        if (step.blockName == "nop" && !step.isConditional()) {
            // Outside goto mode the jump is not written; printLabelBasedIf reads such jumps to
            // find where the branches meet.
            if (gotoMode && jumpsAway) {
                if (label && step.ui) printUiAnnotation(out, *step.ui, indent);
                m_jumps.printGotoLine(out, *step.fields.gotoTarget, indent);
            } else if (labelPrinted) {
                finishBareLabel(i);
            }
            ++i;
            continue;
        }
        if (step.ui) printUiAnnotation(out, *step.ui, indent);
        m_steps.printStep(out, step, indent);
        if (gotoMode && jumpsAway) m_jumps.printGotoLine(out, *step.fields.gotoTarget, indent);
        ++i;
    }
}

// Returns the index at which printStepRange goes on, at least one past the if. The blocks are
// ranges of the same list, cut at the resolved branch targets and at the step where the branches
// join.
std::size_t LabelFlowPrinter::printLabelBasedIf(std::ostringstream& out, const Steps& steps, std::size_t index, int indent,
                                          const LabelIndex& labelIndex, const LoopDetectionResult* loops,
                                          bool gotoMode, std::size_t to) {
    const ast::Step& step = steps[index];
    const std::string* thenLabel = branchLabel(step.fields.thenBranch);
    const std::string* elseLabel = branchLabel(step.fields.elseBranch);
    const auto t = thenLabel != nullptr ? labelIndex.find(*thenLabel) : labelIndex.end();
    const auto e = elseLabel != nullptr ? labelIndex.find(*elseLabel) : labelIndex.end();
    // Without both targets in this list no ranges can be cut, so the step is printed as it stands
    // and the walk goes on behind it.
    if (t == labelIndex.end() || e == labelIndex.end()) {
        if (step.ui) printUiAnnotation(out, *step.ui, indent);
        m_steps.printStep(out, step, indent);
        return index + 1;
    }
    const std::size_t thenTarget = resolveJumps(steps, t->second, labelIndex);
    const std::size_t elseTarget = resolveJumps(steps, e->second, labelIndex);
    if (step.ui) printUiAnnotation(out, *step.ui, indent);

    // Branches that lead back to the if itself or before it cannot nest as blocks after it; and
    // however long a list is, its blocks nest no deeper than the parser reads.
    const bool backwards = thenTarget <= index || elseTarget <= index;
    if (std::min(t->second, e->second) > index + 1 || gotoMode || backwards ||
        m_state.nestedLabelIfs >= TwcParser::MAX_NESTING) {
        m_steps.printIfCondition(out, step, indent);
        out << " {\n";
        // The goto names the label as given, not the resolved target, so a nop standing on it
        // still has its own jump to write.
        m_jumps.printGotoLine(out, *thenLabel, indent + 4);
        writeIndent(out, indent);
        out << "} else {\n";
        m_jumps.printGotoLine(out, *elseLabel, indent + 4);
        writeIndent(out, indent);
        out << "}\n";
        return index + 1;
    }

    const std::size_t lo = std::min(thenTarget, elseTarget);
    const std::size_t hi = std::max(thenTarget, elseTarget);
    std::size_t end = std::min(hi, to);
    if (hi > lo) {
        std::size_t join = hi;
        // The last step before the second target shows where the branches meet. With the if at 0,
        // then at 1, else at 3 and step 2 jumping to 5, the blocks are 1 to 2 and 3 to 4, and
        // printing goes on at 5.
        if (const auto beyond = indexOf(labelIndex, steps[hi - 1].fields.gotoTarget); beyond && *beyond > hi) {
            join = *beyond;
        }
        const bool returns = std::any_of(steps.begin() + static_cast<std::ptrdiff_t>(lo),
                                         steps.begin() + static_cast<std::ptrdiff_t>(hi),
                                         [](const ast::Step& s) { return s.blockName == "return"; });
        // With no jump past `hi`, a return in the first block means the rest of the range runs
        // only for the other branch, so it becomes the second block. Without a return the second
        // target is the join and that branch is empty.
        end = join == hi && returns ? to : std::min(join, to);
    }
    auto range = [&](std::size_t from, std::size_t until) {
        // The counter is raised only while the block is printed; it is what sends deeper ifs to
        // the goto form above.
        ++m_state.nestedLabelIfs;
        printStepRange(out, steps, from, until, indent + 4, loops, labelIndex, false);
        --m_state.nestedLabelIfs;
    };
    m_steps.printIfCondition(out, step, indent);
    // The else steps come first in the list, yet the then block is printed first. If the then
    // target is itself the join, its braces stay empty and only the else block has steps.
    if (elseTarget < thenTarget) {
        out << " {\n";
        if (thenTarget < end) range(thenTarget, end);
        writeIndent(out, indent);
        out << "} else {\n";
        range(elseTarget, thenTarget);
    } else if (elseTarget < end) {
        out << " {\n";
        range(thenTarget, elseTarget);
        writeIndent(out, indent);
        out << "} else {\n";
        range(elseTarget, end);
    } else {
        // The else target is the join point, so the if is written without an else.
        out << " {\n";
        range(thenTarget, elseTarget);
    }
    writeIndent(out, indent);
    out << "}\n";
    return std::max(index + 1, end);
}

// A label goes to JumpPrinter, which may turn it into break or continue. A nested list gets its
// own loop detection, as loop indices hold for one list only; without loops its steps are written
// in order here.
void LabelFlowPrinter::printBranchBody(std::ostringstream& out, const ast::Branch& branch, int indent) {
    if (const auto* label = std::get_if<std::string>(&branch)) {
        m_jumps.printJump(out, *label, indent);
        return;
    }
    const Steps& steps = std::get<Steps>(branch);
    const LoopDetectionResult detected = LoopPatternDetector().detect(steps, "");
    if (!detected.loops.empty()) {
        printSteps(out, steps, indent, &detected);
        return;
    }
    // Only labels that this list itself jumps to get a line, so the set is local and not the
    // shared one.
    std::set<std::string> referenced;
    collectReferencedLabels(steps, referenced);
    for (std::size_t j = 0; j < steps.size(); ++j) {
        const ast::Step& step = steps[j];
        const bool labelPrinted = step.fields.label && referenced.count(*step.fields.label) != 0;
        if (labelPrinted) m_jumps.printLabelLine(out, *step.fields.label, indent);
        if (step.ui) printUiAnnotation(out, *step.ui, indent);
        m_steps.printStep(out, step, indent);
        if (step.blockName == "nop") {
            // The label needs a statement after it, and here neither a jump nor an unlabelled step
            // follows, so a bare "nop" is written.
            if (labelPrinted && !step.fields.gotoTarget && (j + 1 == steps.size() || steps[j + 1].fields.label)) {
                writeIndent(out, indent);
                out << "nop\n";
            }
            continue;
        }
        // No jump is needed when the next step carries the target label. Otherwise the goto is
        // treated as a label branch, which lets it print as break or continue inside a loop.
        if (step.fields.gotoTarget && (j + 1 == steps.size() || steps[j + 1].fields.label != step.fields.gotoTarget)) {
            printBranchBody(out, ast::Branch(*step.fields.gotoTarget), indent);
        }
    }
}

}  // namespace stvcc::twc
