// A chain's step list in flat mode of the editor-graph document.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "stvcc/ast/Program.h"
#include "stvcc/json/JsonWriter.h"

namespace stvcc::adapters::editor {

// A chain's step list in flat mode: every step with its block, branches, label and jumps, jumps
// written as goto steps and labels of label-only steps moved onto the next element or onto anchor
// steps. Step i gets the id path i; the constants written as literals get no reference hints. A
// list of nothing but nops without labels keeps its first, so that the chain keeps its entry.
void writeFlatSteps(json::JsonWriter& out, const std::vector<ast::Step>& steps, const std::string& pageName,
                    const std::string& chainName, const std::set<std::string>& inlinedConsts);

}  // namespace stvcc::adapters::editor
