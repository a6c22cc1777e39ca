// Loop shapes in a flat list of labelled steps and jumps, as the program text printer reads them.
#include "stvcc/twc/printer/LoopPatternDetector.h"

#include <algorithm>
#include <variant>

#include "stvcc/ast/LoopLabel.h"

namespace stvcc::adapters::editor {

namespace {

using Steps = std::vector<ast::Step>;

const std::string* branchLabel(const ast::OptionalBranch& branch) {
    return branch ? std::get_if<std::string>(&*branch) : nullptr;
}

// An empty list gives a pointer to an empty vector, while an absent branch or a label gives null.
// isElseEmptyOrAbsent depends on that difference.
const Steps* branchSteps(const ast::OptionalBranch& branch) {
    return branch ? std::get_if<Steps>(&*branch) : nullptr;
}

// The "label" parameter of a goto block, when it holds a text.
const std::string* gotoBlockLabel(const ast::Step& step) {
    if (step.blockName != "goto") return nullptr;
    const auto found = step.params.find("label");
    return found == step.params.end() ? nullptr : std::get_if<std::string>(&found->second);
}

// The branch ends with a plain jump to `label`; nothing else in it counts.
bool endsWithJumpTo(const ast::OptionalBranch& branch, const std::string& label) {
    const Steps* steps = branchSteps(branch);
    if (steps == nullptr || steps->empty()) return false;
    const ast::Step& last = steps->back();
    // Comparing the optional with the label also fails when the last step has no goto at all.
    return last.blockName == "nop" && last.fields.gotoTarget == label;
}

// Absent, an empty list, or a label: a branch that can leave a while loop.
bool isExitBranch(const ast::OptionalBranch& branch) {
    const Steps* steps = branchSteps(branch);
    return steps == nullptr || steps->empty();
}

// A goto on the nop is not ruled out; asContinueDoWhile checks the target separately.
bool isPlainNop(const ast::Step& step) {
    return step.blockName == "nop" && !step.fields.label && !step.isConditional();
}

// The range is half-open, and an empty index list passes. Indices 4 and 6 are not all within [2,
// 6), but they are within [2, 7).
bool allWithin(const std::vector<std::size_t>& indices, std::size_t from, std::size_t to) {
    return std::all_of(indices.begin(), indices.end(), [&](std::size_t i) { return i >= from && i < to; });
}

// The path is left unset here; detect fills it in for all diagnostics at its end.
Diagnostic editorDiagnostic(Severity severity, std::int32_t code, std::string message) {
    return Diagnostic(severity, code, std::move(message), DiagnosticCategory::Editor);
}

}  // namespace

// The map is sorted by label text, so the passes of detect visit labels in that order and not in
// step order. For a repeated label the last index is kept.
LoopPatternDetector::LabelMap LoopPatternDetector::buildLabelMap(const Steps& steps) const {
    LabelMap labels;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].fields.label) labels[*steps[i].fields.label] = i;
    }
    return labels;
}

// Lists, in ascending order, the steps that mention a label. A step is entered once per mention,
// so one that names the same label in a branch and in its goto appears twice, which matters where
// the detector asks for exactly one reference.
LoopPatternDetector::ReferenceMap LoopPatternDetector::buildReferenceMap(const Steps& steps) const {
    ReferenceMap references;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ast::Step& step = steps[i];
        if (const std::string* label = branchLabel(step.fields.thenBranch)) references[*label].push_back(i);
        // Of a nested then list only the goto of the last step is recorded, under the index of the
        // outer step. Other nested jumps, and those of an else list, do not show up in the map.
        if (const Steps* nested = branchSteps(step.fields.thenBranch); nested != nullptr && !nested->empty()) {
            if (nested->back().fields.gotoTarget) references[*nested->back().fields.gotoTarget].push_back(i);
        }
        if (const std::string* label = branchLabel(step.fields.elseBranch)) references[*label].push_back(i);
        if (const std::string* label = gotoBlockLabel(step)) references[*label].push_back(i);
        if (step.fields.gotoTarget) references[*step.fields.gotoTarget].push_back(i);
    }
    return references;
}

bool LoopPatternDetector::isBreakEndLabel(const std::string& label, const LabelSet& labels) const {
    constexpr std::string_view suffix = "_end";
    // The suffix alone is too short to count, as nothing would be left for the loop's label.
    // "_loop_1_end" passes if "_loop_1" is in the set.
    if (label.size() <= suffix.size() || label.compare(label.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const std::string head = label.substr(0, label.size() - suffix.size());
    // The head is what "^(.+)_end$" would capture, and "." stops at line breaks.
    if (head.find_first_of("\n\r") != std::string::npos) return false;
    return labels.count(head) != 0;
}

std::optional<std::string> LoopPatternDetector::getThenLabelTarget(const ast::Step& step) const {
    if (const std::string* label = branchLabel(step.fields.thenBranch)) return *label;
    return std::nullopt;
}

// An else that holds a label is neither empty nor absent, so it gives false.
bool LoopPatternDetector::isElseEmptyOrAbsent(const ast::Step& step) const {
    if (!step.fields.elseBranch) return true;
    const Steps* steps = branchSteps(step.fields.elseBranch);
    return steps != nullptr && steps->empty();
}

std::optional<std::string> LoopPatternDetector::getNestedBackEdgeTarget(const ast::Step& step) const {
    const Steps* steps = branchSteps(step.fields.thenBranch);
    if (steps == nullptr || steps->empty()) return std::nullopt;
    const ast::Step& last = steps->back();
    if (last.blockName != "nop" || !last.fields.gotoTarget) return std::nullopt;
    return last.fields.gotoTarget;
}

// Tests the step's own label, its branch labels and its goto against the allowed set; a goto block
// counts whatever it names. Steps nested in the branches are not looked at.
bool LoopPatternDetector::stepHasControlFlow(const ast::Step& step, const LabelSet& allowed) const {
    auto foreign = [&](const std::string* label) { return label != nullptr && allowed.count(*label) == 0; };
    if (step.fields.label && allowed.count(*step.fields.label) == 0) return true;
    if (step.blockName == "goto") return true;
    if (foreign(branchLabel(step.fields.thenBranch)) || foreign(branchLabel(step.fields.elseBranch))) return true;
    return step.fields.gotoTarget && allowed.count(*step.fields.gotoTarget) == 0;
}

bool LoopPatternDetector::hasControlFlowInRange(const Steps& steps, std::size_t from, std::size_t to,
                                                const LabelSet& allowed) const {
    for (std::size_t i = from; i < to && i < steps.size(); ++i) {
        if (stepHasControlFlow(steps[i], allowed)) return true;
    }
    return false;
}

// Finds a labelled step that repeats through its own branch: one branch ends with a jump to the
// step's label, and the other is absent, empty or a label. The body stays nested in that branch,
// so bodyIndices remains empty.
std::optional<DetectedLoop> LoopPatternDetector::tryDetectWhilePattern(const Steps& steps, std::size_t index,
                                                                       const LabelSet& consumed) const {
    if (index >= steps.size()) return std::nullopt;
    const ast::Step& step = steps[index];
    if (!step.fields.label || consumed.count(*step.fields.label) != 0) return std::nullopt;
    const std::string& label = *step.fields.label;

    const ast::OptionalBranch* exit = nullptr;
    bool negated = false;
    if (endsWithJumpTo(step.fields.thenBranch, label) && isExitBranch(step.fields.elseBranch)) {
        exit = &step.fields.elseBranch;
    } else if (endsWithJumpTo(step.fields.elseBranch, label) && isExitBranch(step.fields.thenBranch)) {
        // Here the loop goes on in the else branch, so the condition is the one for leaving. `L:
        // if c { } else { ... goto L }` is found with negated set.
        exit = &step.fields.thenBranch;
        negated = true;
    } else {
        return std::nullopt;
    }
    DetectedLoop loop;
    loop.kind = DetectedLoopKind::While;
    loop.headerLabel = label;
    loop.headerIndex = index;
    loop.conditionIndex = index;
    loop.negated = negated;
    // An exit label is stored only when the leaving branch names one; otherwise control falls
    // through after the header.
    if (const std::string* target = branchLabel(*exit)) loop.exitLabel = *target;
    return loop;
}

// Looks for a stretch from the label at h to a single goto back to it at b. It accepts the stretch
// only if the labels and jumps seen in between stay inside, lead to a break label or belong to
// loops already found.
std::optional<DetectedLoop> LoopPatternDetector::tryDetectInfinitePattern(const Steps& steps, std::size_t h,
                                                                          const std::string& label,
                                                                          const ReferenceMap& references,
                                                                          const LabelSet& consumed) const {
    const auto entry = references.find(label);
    if (entry == references.end() || entry->second.empty()) return std::nullopt;

    std::vector<std::size_t> backEdges;
    for (std::size_t i : entry->second) {
        // Branch labels that name the header are not back edges. They are checked later, together
        // with the other branches of the body.
        if (steps[i].fields.gotoTarget == label || steps[i].blockName == "goto") backEdges.push_back(i);
    }
    // Two gotos to the same header give no single closing step, so the shape is refused.
    if (backEdges.size() != 1) return std::nullopt;
    const std::size_t b = backEdges.front();
    // The closing step must lie at or after the header and jump through its goto field; a goto
    // block does not close a loop.
    if (b < h || steps[b].fields.gotoTarget != label) return std::nullopt;
    if (const std::string* then = branchLabel(steps[b].fields.thenBranch); then != nullptr && *then == label) {
        return std::nullopt;
    }

    const bool numbered = ast::isNumberedLoopLabel(label);
    for (std::size_t i = h; i <= b; ++i) {
        // A return anywhere in the stretch, the closing step included, refuses the whole loop.
        if (steps[i].blockName == "return") return std::nullopt;
        if (i == b || !steps[i].fields.gotoTarget) continue;
        const std::string& target = *steps[i].fields.gotoTarget;
        // Step i + 1 exists, because the closing step was skipped just above and i is therefore
        // less than b.
        const bool fallsThrough = steps[i + 1].fields.label == target;
        // A goto in the body may fall through, lead to a label of a loop found earlier or, for a
        // numbered label, leave through its own "_end". Any other target refuses the loop.
        if (!fallsThrough && consumed.count(target) == 0 && !(numbered && target == label + "_end")) {
            return std::nullopt;
        }
    }
    if (h != b && steps[b].fields.label) {
        const auto backLabel = references.find(*steps[b].fields.label);
        // The closing step may have a label of its own only if the jumps to it come from h to b. A
        // jump from outside would enter the loop in the middle.
        if (backLabel != references.end() && !allWithin(backLabel->second, h, b + 1)) return std::nullopt;
    }

    // Adding this loop's label makes its "_end" count as a break target too, without marking the
    // label consumed before the loop is accepted.
    LabelSet extended = consumed;
    extended.insert(label);
    LabelSet inner;
    for (std::size_t k = h + 1; k < b; ++k) {
        if (!steps[k].fields.label) continue;
        const auto found = references.find(*steps[k].fields.label);
        // Inner labels are those whose known references lie within [h, b), so nothing recorded
        // from outside, nor the closing step, jumps to them.
        if (found != references.end() && allWithin(found->second, h, b)) inner.insert(*steps[k].fields.label);
    }

    // A branch that is absent or holds nested steps passes. A label passes if it is the header, a
    // break label or a consumed label; an inner label passes only when the step also has an else
    // branch.
    auto branchPasses = [&](const ast::Step& step, const ast::OptionalBranch& branch) {
        const std::string* target = branchLabel(branch);
        if (target == nullptr) return true;
        return *target == label || (step.fields.elseBranch && inner.count(*target) != 0) ||
               isBreakEndLabel(*target, extended) || consumed.count(*target) != 0;
    };
    if (h < b) {
        const ast::Step& header = steps[h];
        if (header.blockName == "goto") return std::nullopt;
        if (!branchPasses(header, header.fields.thenBranch) || !branchPasses(header, header.fields.elseBranch)) {
            return std::nullopt;
        }
        for (std::size_t k = h + 1; k < b; ++k) {
            const ast::Step& step = steps[k];
            if (step.fields.label) {
                const std::string& own = *step.fields.label;
                const auto found = references.find(own);
                const bool referenced = found != references.end() && !found->second.empty();
                // A label in the body refuses the loop only if something refers to it and none of
                // the exceptions applies: a break label, a consumed one, an inner one, or a step
                // whose then branch is a step list.
                if (!isBreakEndLabel(own, extended) && consumed.count(own) == 0 &&
                    branchSteps(step.fields.thenBranch) == nullptr && referenced && inner.count(own) == 0) {
                    return std::nullopt;
                }
            }
            if (step.blockName == "goto") return std::nullopt;
            if (!branchPasses(step, step.fields.thenBranch) || !branchPasses(step, step.fields.elseBranch)) {
                return std::nullopt;
            }
        }
    }

    DetectedLoop loop;
    loop.kind = DetectedLoopKind::Infinite;
    loop.headerLabel = label;
    loop.headerIndex = h;
    loop.backEdgeIndex = b;
    // A closing nop does nothing but jump, so it stays out of the body; any other closing step is
    // part of it. With h at 2 and b at 5 the body is 2 to 4 for a nop and 2 to 5 otherwise.
    const std::size_t end = steps[b].blockName == "nop" ? b : b + 1;
    for (std::size_t i = h; i < end; ++i) loop.bodyIndices.push_back(i);
    return loop;
}

// The text front end lowers `do { ... continue ... } while c` as
//   L: body...   L_cond: if !c { goto L_end }   goto L   L_end: (nop)
// which reads as an endless loop; recognised here, it prints back as the do-while it was.
std::optional<DetectedLoop> LoopPatternDetector::asContinueDoWhile(const Steps& steps, const DetectedLoop& infinite,
                                                                   const LabelMap& labels,
                                                                   const ReferenceMap& references) const {
    const std::string& label = infinite.headerLabel;
    const std::string continueLabel = label + "_cond";
    const std::string endLabel = label + "_end";
    const std::size_t h = infinite.headerIndex;
    const std::size_t b = *infinite.backEdgeIndex;
    // The condition needs a step of its own between header and back edge, and the end label a step
    // behind it. The shortest fit is header 0, condition 1, back edge 2 and end 3.
    if (b < h + 2 || b + 1 >= steps.size()) return std::nullopt;
    const std::size_t c = b - 1;

    const ast::Step& condition = steps[c];
    const Steps* exit = branchSteps(condition.fields.thenBranch);
    // The condition must be exactly an if without else or goto, whose then list is one unlabelled
    // nop jumping to the end label. More steps in that list could not be shown as a loop
    // condition.
    if (condition.fields.label != continueLabel || condition.blockName != "if" || condition.fields.elseBranch ||
        condition.fields.gotoTarget || exit == nullptr || exit->size() != 1 || !isPlainNop(exit->front()) ||
        exit->front().fields.gotoTarget != endLabel) {
        return std::nullopt;
    }
    const ast::Step& back = steps[b];
    // The goto target needs no test here, since tryDetectInfinitePattern has already matched it
    // with the header label.
    if (back.blockName != "nop" || back.fields.label || back.isConditional()) return std::nullopt;
    const ast::Step& end = steps[b + 1];
    if (end.fields.label != endLabel || end.blockName != "nop" || end.fields.gotoTarget || end.isConditional()) {
        return std::nullopt;
    }
    // Guards against repeated labels: the map keeps the last position, so a second "L_cond" or
    // "L_end" further on makes the shape fail. Both lookups succeed, as the two labels were just
    // found on these steps.
    if (labels.at(continueLabel) != c || labels.at(endLabel) != b + 1) return std::nullopt;
    // Every continue and break must come from inside the loop: their labels are not printed.
    if (const auto found = references.find(continueLabel);
        found != references.end() && !allWithin(found->second, h, c)) {
        return std::nullopt;
    }
    // The range takes in the condition step, unlike the one for the continue label, because the
    // condition's own exit is a jump to the end label.
    if (const auto found = references.find(endLabel); found != references.end() && !allWithin(found->second, h, c + 1)) {
        return std::nullopt;
    }

    DetectedLoop loop;
    loop.kind = DetectedLoopKind::DoWhile;
    loop.headerLabel = label;
    loop.headerIndex = h;
    loop.conditionIndex = c;
    // Unlike the body of an infinite loop, this one leaves out the header. With header 2 and
    // condition 5 it holds 3 and 4.
    for (std::size_t i = h + 1; i < c; ++i) loop.bodyIndices.push_back(i);
    loop.backEdgeIndex = b;
    loop.endLabel = endLabel;
    // The if tests when to leave, so the loop condition is its opposite.
    loop.negated = true;
    loop.continueLabel = continueLabel;
    return loop;
}

// Runs the while, infinite and do-while searches in that order. Each records the labels it has
// explained in `consumed`, which the later searches skip as headers and accept as jump targets.
// What is still unexplained at the end is reported as unresolved.
LoopDetectionResult LoopPatternDetector::detect(const Steps& steps, const std::string& path) const {
    LoopDetectionResult result;
    if (steps.empty()) return result;

    const LabelMap labels = buildLabelMap(steps);
    const ReferenceMap references = buildReferenceMap(steps);
    LabelSet consumed;

    for (const auto& [label, index] : labels) {
        if (auto loop = tryDetectWhilePattern(steps, index, consumed)) {
            consumed.insert(loop->headerLabel);
            result.loops.push_back(std::move(*loop));
        }
    }

    std::vector<DetectedLoop> continueForms;
    for (const auto& [label, index] : labels) {
        if (consumed.count(label) != 0) continue;
        auto loop = tryDetectInfinitePattern(steps, index, label, references, consumed);
        if (!loop) continue;
        // A label sorts before its own "_cond" and "_end", so when a do-while form is found, both
        // are consumed before this loop reaches them.
        consumed.insert(label);
        if (auto doWhile = asContinueDoWhile(steps, *loop, labels, references)) {
            consumed.insert(*doWhile->continueLabel);
            consumed.insert(*doWhile->endLabel);
            // Held back so that these loops can be sorted in among the do-while loops found below.
            continueForms.push_back(std::move(*doWhile));
        } else {
            result.loops.push_back(std::move(*loop));
        }
    }

    for (const auto& [label, h] : labels) {
        if (consumed.count(label) != 0) continue;
        const auto entry = references.find(label);
        // The only reference must come from a later step. With the label at 3, a reference from 3
        // or from before it is no loop end.
        if (entry == references.end() || entry->second.size() != 1 || entry->second.front() <= h) continue;
        const std::size_t r = entry->second.front();
        const ast::Step& closing = steps[r];
        if (closing.fields.label) {
            const auto own = references.find(*closing.fields.label);
            // Something jumps straight to the closing step, and a do-while built here has no place
            // for its label.
            if (own != references.end() && !own->second.empty()) continue;
        }
        const std::string* then = branchLabel(closing.fields.thenBranch);
        if (then == nullptr || *then != label) continue;
        if (!isElseEmptyOrAbsent(closing)) {
            result.diagnostics.push_back(editorDiagnostic(
                Severity::Error, 504,
                "Loop pattern with label '" + label + "' has non-empty else branch; not representable as structured loop"));
            // The label stays unconsumed, so the closing jump is also recorded as unresolved
            // further down.
            continue;
        }
        // Header and closing step are outside the tested range, as they carry the label and the
        // jump that make the loop. Labels of loops found earlier are allowed.
        if (hasControlFlowInRange(steps, h + 1, r, consumed)) {
            result.diagnostics.push_back(editorDiagnostic(
                Severity::Error, 504,
                "Loop body for label '" + label + "' contains labels or gotos; not representable as structured loop"));
            continue;
        }
        DetectedLoop loop;
        loop.kind = DetectedLoopKind::DoWhile;
        loop.headerLabel = label;
        loop.headerIndex = h;
        loop.conditionIndex = r;
        for (std::size_t i = h + 1; i < r; ++i) loop.bodyIndices.push_back(i);
        consumed.insert(label);
        result.loops.push_back(std::move(loop));
    }
    if (!continueForms.empty()) {
        const auto firstDoWhile = std::find_if(result.loops.begin(), result.loops.end(), [](const DetectedLoop& loop) {
            return loop.kind == DetectedLoopKind::DoWhile;
        });
        // Taken as an offset because the insertion below can invalidate iterators. If there is no
        // other do-while loop, it equals the old size and only the new entries are sorted.
        const auto offset = firstDoWhile - result.loops.begin();
        result.loops.insert(result.loops.end(), continueForms.begin(), continueForms.end());
        // Sorting starts at the first do-while loop, so while and infinite loops keep their places
        // and the do-while loops end up in one run ordered by label.
        std::stable_sort(result.loops.begin() + offset, result.loops.end(),
                         [](const DetectedLoop& a, const DetectedLoop& b) { return a.headerLabel < b.headerLabel; });
    }

    for (auto& loop : result.loops) {
        if (!ast::isNumberedLoopLabel(loop.headerLabel)) continue;
        const std::string end = loop.headerLabel + "_end";
        // The end label is set only if a step in this list carries it. It is then consumed too, so
        // neither the label nor a goto to it is reported.
        if (labels.count(end) == 0) continue;
        loop.endLabel = end;
        consumed.insert(end);
    }

    auto unresolved = [&](std::size_t index, std::string target, std::optional<std::string> warning,
                          std::int32_t code) {
        // The jump is recorded in every case, while a diagnostic is added only if a warning text
        // is given.
        result.unresolvedGotos.push_back(UnresolvedGoto{index, std::move(target)});
        if (warning) result.diagnostics.push_back(editorDiagnostic(Severity::Warning, code, std::move(*warning)));
    };
    // A then label is explained only as the closing jump of a do-while. One that the infinite
    // search accepted inside a body is still recorded, which makes the label flow printer choose
    // goto mode.
    auto explainsThen = [&](std::size_t index, const std::string& target) {
        return std::any_of(result.loops.begin(), result.loops.end(), [&](const DetectedLoop& loop) {
            return loop.kind == DetectedLoopKind::DoWhile && loop.conditionIndex == index && loop.headerLabel == target;
        });
    };
    auto explainsGoto = [&](std::size_t index, const std::string& target) {
        if (consumed.count(target) != 0) return true;
        return std::any_of(result.loops.begin(), result.loops.end(), [&](const DetectedLoop& loop) {
            return (loop.kind == DetectedLoopKind::Infinite && loop.backEdgeIndex == index &&
                    loop.headerLabel == target) ||
                   loop.endLabel == target;
        });
    };
    // One step can add several entries, one for each label or jump that no loop explains.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ast::Step& step = steps[i];
        if (step.fields.label && consumed.count(*step.fields.label) == 0) {
            unresolved(i, *step.fields.label,
                       "Label '" + *step.fields.label + "' is not part of a canonical loop pattern", 502);
        }
        if (step.blockName == "goto") {
            const std::string* target = gotoBlockLabel(step);
            // A goto block without a text label is recorded with an empty target.
            unresolved(i, target != nullptr ? *target : std::string(), "goto block is not part of a canonical loop pattern",
                       501);
        }
        if (const std::string* then = branchLabel(step.fields.thenBranch); then != nullptr && !explainsThen(i, *then)) {
            unresolved(i, *then, "then: with label-target '" + *then + "' is not part of a canonical loop pattern", 503);
        }
        // No loop explains an else label, so it is recorded even when it is the exit of a while
        // loop.
        if (const std::string* otherwise = branchLabel(step.fields.elseBranch)) {
            unresolved(i, *otherwise, std::string("else: with label-target is not part of a canonical loop pattern"), 503);
        }
        if (step.fields.gotoTarget && !explainsGoto(i, *step.fields.gotoTarget)) {
            // The code is unused here, as no warning is given and so no diagnostic is built.
            unresolved(i, *step.fields.gotoTarget, std::nullopt, 0);
        }
    }

    if (!path.empty()) {
        for (auto& diagnostic : result.diagnostics) diagnostic.path = path;
    }
    // Only the unresolved entries decide; the diagnostics themselves are not consulted.
    result.ok = result.unresolvedGotos.empty();
    return result;
}

}  // namespace stvcc::adapters::editor
