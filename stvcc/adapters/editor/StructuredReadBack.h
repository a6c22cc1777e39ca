// The steps the editor-graph import would read back from a structured step list.
#pragma once

#include <vector>

#include "stvcc/adapters/editor/StructuredSteps.h"
#include "stvcc/ast/Program.h"

namespace stvcc::adapters::editor {

// The steps the editor-graph import reads back from a chain's structured step list, as far as the
// chain's control flow goes: blocks, parameter names, labels, branches and jumps, loops lowered as
// the import lowers them. Placement is not kept; parameter values stay as they are. False where
// the import would report an error.
bool readBackStructuredSteps(const StepElements& elements, std::vector<ast::Step>& out);

}  // namespace stvcc::adapters::editor
