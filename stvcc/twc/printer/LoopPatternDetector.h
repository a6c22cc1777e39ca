// Loop shapes in a flat list of labelled steps and jumps, as the program text printer reads them.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/ast/Program.h"

// The editor namespace is historical: the printer is the only reader.
namespace stvcc::adapters::editor {

enum class DetectedLoopKind : int { DoWhile = 0, While = 1, Infinite = 2 };

struct DetectedLoop {
    DetectedLoopKind kind = DetectedLoopKind::While;
    std::string headerLabel;
    std::size_t headerIndex = 0;
    // While: the header; DoWhile: the closing condition step; Infinite: none.
    std::optional<std::size_t> conditionIndex;
    // DoWhile: the steps strictly between header and condition; Infinite: header up to the back
    // edge (included when the back edge is an action); While: empty, its body is the branch list.
    std::vector<std::size_t> bodyIndices;
    // Infinite, and a do-while lowered with continue: the step that jumps back to the header.
    std::optional<std::size_t> backEdgeIndex;
    std::optional<std::string> endLabel;
    // While: the back edge sits in the else branch. DoWhile: the condition step tests the exit,
    // so the loop repeats while it does not hold.
    bool negated = false;
    std::optional<std::string> exitLabel;
    // A do-while whose body says `continue` is lowered with its condition step labelled
    // header + "_cond"; that label is where its continue jumps.
    std::optional<std::string> continueLabel;

    bool operator==(const DetectedLoop&) const = default;
};

struct UnresolvedGoto {
    std::size_t stepIndex = 0;
    std::string target;

    bool operator==(const UnresolvedGoto&) const = default;
};

struct LoopDetectionResult {
    bool ok = true;
    // While loops, then Infinite, then DoWhile, each group by header label in byte order.
    std::vector<DetectedLoop> loops;
    std::vector<UnresolvedGoto> unresolvedGotos;
    Diagnostics diagnostics;
};

// Stateless: every call works on its arguments only.
class LoopPatternDetector {
public:
    using LabelMap = std::map<std::string, std::size_t>;
    using ReferenceMap = std::map<std::string, std::vector<std::size_t>>;
    using LabelSet = std::set<std::string>;

    // `path`, when not empty, is copied into every diagnostic.
    LoopDetectionResult detect(const std::vector<ast::Step>& steps, const std::string& path) const;

    // Label to the index of the step carrying it; of two steps with one label the later wins.
    LabelMap buildLabelMap(const std::vector<ast::Step>& steps) const;
    // Label to the indices of the steps that jump to it, in step order.
    ReferenceMap buildReferenceMap(const std::vector<ast::Step>& steps) const;

    std::optional<DetectedLoop> tryDetectWhilePattern(const std::vector<ast::Step>& steps, std::size_t index,
                                                      const LabelSet& consumed) const;
    std::optional<DetectedLoop> tryDetectInfinitePattern(const std::vector<ast::Step>& steps, std::size_t index,
                                                         const std::string& label, const ReferenceMap& references,
                                                         const LabelSet& consumed) const;

    bool stepHasControlFlow(const ast::Step& step, const LabelSet& allowed) const;
    bool hasControlFlowInRange(const std::vector<ast::Step>& steps, std::size_t from, std::size_t to,
                               const LabelSet& allowed) const;
    // `label` is X + "_end" for some X of `labels` (X not empty and free of line breaks).
    bool isBreakEndLabel(const std::string& label, const LabelSet& labels) const;
    std::optional<std::string> getThenLabelTarget(const ast::Step& step) const;
    bool isElseEmptyOrAbsent(const ast::Step& step) const;
    std::optional<std::string> getNestedBackEdgeTarget(const ast::Step& step) const;

private:
    std::optional<DetectedLoop> asContinueDoWhile(const std::vector<ast::Step>& steps, const DetectedLoop& infinite,
                                                  const LabelMap& labels, const ReferenceMap& references) const;
};

}  // namespace stvcc::adapters::editor
