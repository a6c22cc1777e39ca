// buildFlow: the raw structured tree of a chain graph over its dominator tree, and IrreducibleFlow.
#pragma once

#include <stdexcept>

#include "stvcc/cfg/ChainIndex.h"
#include "stvcc/cfg/structure/StructuredFlow.h"
#include "stvcc/cfg/structure/SuccessorSlots.h"

namespace stvcc::cfg {

// A backward edge whose target does not dominate its source: the graph has no nested form.
class IrreducibleFlow : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The raw structured tree of a chain graph, built over its forward dominator tree: sequences,
// regions, endless loops, conditions, actions, finishes and transfers, not yet simplified.
// `slots` are the graph's successor slots. Throws IrreducibleFlow for irreducible flow and
// std::invalid_argument for unreachable actions or a return action that continues.
StructuredFlow buildFlow(const ChainIndex& index, const SuccessorSlots& slots);

}  // namespace stvcc::cfg
