#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "stvcc/Diagnostic.h"
#include "stvcc/ast/Program.h"

namespace stvcc::adapters::editor {

// Fills a chain object's "steps" (and whatever else the mode writes for the chain).
using ChainStepsWriter = std::function<void(nlohmann::json& chainJson, const ast::Chain& chain, std::size_t pageIndex,
                                            std::size_t chainIndex, const std::string& pageName)>;

// The editor-graph document both modes write: root, program name and version, meta, pages and
// chains with their triggers, the constants written as literals dropped from the hints, dumped
// compactly. Triggers report into `diagnostics` before their chain's steps are written.
std::string writeEditorGraph(const ast::Program& program, std::vector<Diagnostic>& diagnostics,
                             const ChainStepsWriter& writeSteps);

}  // namespace stvcc::adapters::editor
