// collectInlinedLiteralConsts: the constants the program text writes as literals, declarations left out.
#pragma once

#include <set>
#include <string>

#include "stvcc/ast/Program.h"

namespace stvcc::ast_utils {

// Constants that only stand for their own name (string value equal to the name, no other source
// name) and that no reference list names. The program text and the editor documents write their
// uses as literals and leave their declarations out.
std::set<std::string> collectInlinedLiteralConsts(const ast::Program& program);

}  // namespace stvcc::ast_utils
