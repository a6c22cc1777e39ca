// A chain's steps written as the nesting its control-flow graph shows.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "stvcc/adapters/editor/ChainFlowView.h"
#include "stvcc/ast/Program.h"
#include "stvcc/cfg/structure/CfgStructuralAnalyzer.h"
#include "stvcc/json/JsonWriter.h"

// Structured step emission: a chain's steps written as the nesting its control-flow graph shows,
// with loops, break, continue and the jumps that remain.
namespace stvcc::adapters::editor {

// The lowering's map from node id to the step the node came from (possibly null).
using StepMap = std::unordered_map<std::string, const ast::Step*>;

// The step of a node; null when the map has none.
inline const ast::Step* stepOfNode(const StepMap& nodeToStep, const std::string& id) {
    const auto found = nodeToStep.find(id);
    return found == nodeToStep.end() ? nullptr : found->second;
}

// The end index that stands for the end of the step list.
inline constexpr std::uint64_t END_OF_LIST = std::numeric_limits<std::uint64_t>::max();

// What the structured writer knows of one chain, filled by the structured export before the
// first call and read as constant. Analysis data is keyed by the lowering's node ids.
struct ChainCfgCtx {
    const std::vector<cfg::LoopInfo>* loops = nullptr;
    std::unordered_map<std::string, std::int32_t> loopByHeader;
    // The classified jumps leaving a node, in the order added; per slot the last one counts.
    std::unordered_map<std::string, std::vector<cfg::ClassifiedEdge>> jumpsByNode;
    const StepMap* nodeToStep = nullptr;
    std::uint64_t pageIndex = 0;
    std::uint64_t chainIndex = 0;
    std::string pageName;
    std::string chainName;
    // Labels the loop structure makes implicit (loop headers and exits): not written, unless a
    // jump that stays a goto needs one.
    std::set<std::string> headerLabels;
    std::set<std::string> breakLabels;
    // The chain's graph as the device runs it. A jump is written as break or continue only when
    // the import brings it back to the step it lands on here; without a view, when it targets the
    // loop's exit or continue point by node id.
    const ChainFlowView* flow = nullptr;
};

// One element of a structured step list as the document writes it.
struct StepElement {
    enum class Kind { Block, Goto, Break, Continue, Anchor, Loop };
    Kind kind = Kind::Block;
    // A block's step; a loop's condition step (none for an infinite loop).
    const ast::Step* step = nullptr;
    std::string target;  // a goto's
    std::optional<std::string> label;
    std::string uiId;
    // The position written under "x-ui", if any.
    const ast::UiMetadata* placement = nullptr;
    // A block's "then" and "else", a loop's "body", each only when written.
    bool hasThen = false;
    bool hasElse = false;
    bool hasBody = false;
    std::vector<StepElement> thenList;
    std::vector<StepElement> elseList;
    std::vector<StepElement> body;
    const char* loopKind = "";  // "while", "do_while" or "infinite"
};
using StepElements = std::vector<StepElement>;

// The steps [first, end) of `steps` as a structured step list. `prefix` is the path prefix of
// the list's step paths, `skip` the node ids to leave out and `loopIndex` the loop whose body is
// written (-1 for none). Labels that the loop structure implies are left out unless a jump written
// as goto needs them; then they are kept (on the step, or on an anchor step before a while loop).
StepElements emitStepsFromCfg(const std::vector<ast::Step>& steps, const std::string& prefix, const ChainCfgCtx& ctx,
                              const std::set<std::string>& skip, std::uint64_t first, std::uint64_t end,
                              std::int32_t loopIndex);

// "node_<page>_<chain>_": how every node id of the lowering of that chain starts, before the step
// path.
std::string chainNodePrefix(std::uint64_t pageIndex, std::uint64_t chainIndex);

// A chain's steps as they stand (block steps with nested branches), for a chain without a graph.
StepElements plainStepElements(const std::vector<ast::Step>& steps, const std::string& pageName,
                               const std::string& chainName, const std::string& prefix);

// The elements as the document's step array; the constants written as literals get no reference
// hints.
void writeStepElements(json::JsonWriter& out, const StepElements& elements, const std::set<std::string>& inlinedConsts);

// The editor id of every element, nested ones too; the views point into the elements.
void collectDeclaredIds(const StepElements& elements, std::unordered_set<std::string_view>& ids);

}  // namespace stvcc::adapters::editor
