// The endless loops that only a chain's loop labels reveal.
#pragma once

#include "stvcc/adapters/editor/StructuredSteps.h"
#include "stvcc/cfg/ChainIndex.h"
#include "stvcc/cfg/structure/CfgStructuralAnalyzer.h"

namespace stvcc::adapters::editor {

// Adds the loops that only a chain's "_loop_" labels reveal: a jump running back to a step with
// such a label that the loop analysis did not take for a loop header makes an endless loop with
// that jump's source as latch, its body what the header reaches short of the step labelled
// <label>_end (looked for among the chain's own steps), and its exits as jumps.
void addLabelLoops(const cfg::ChainGraph& graph, const StepMap& nodeToStep, cfg::StructuralAnalysisResult& analysis);
// The same with the graph's index at hand.
void addLabelLoops(const cfg::ChainIndex& index, const StepMap& nodeToStep, cfg::StructuralAnalysisResult& analysis);

}  // namespace stvcc::adapters::editor
