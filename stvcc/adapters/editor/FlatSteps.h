#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "stvcc/ast/Program.h"

namespace stvcc::adapters::editor {

// A step list in flat mode: every step with its block, branches, label and jumps, jumps written as
// goto steps and labels of label-only steps moved onto the next element or onto anchor steps.
// Step i gets the id path `prefix` + i.
nlohmann::json convertStepsToFlatJson(const std::vector<ast::Step>& steps, const std::string& pageName,
                                      const std::string& chainName, const std::string& prefix);

}  // namespace stvcc::adapters::editor
