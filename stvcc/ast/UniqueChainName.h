#pragma once

#include <string>
#include <vector>

#include "stvcc/ast/Program.h"

namespace stvcc::ast {

// `name` itself when no chain has it, else the first free of name_2, name_3, ...
std::string uniqueChainName(const std::string& name, const std::vector<Chain>& chains);

}  // namespace stvcc::ast
