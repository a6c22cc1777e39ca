// The service module of a configured program: its names and its program text.
#pragma once

#include <string>

#include "stvcc/ast/Program.h"

namespace stvcc::config {

// The names the configuration lowering finds in the service module.
inline constexpr const char* SERVICE_PAGE = "stvcfg";
inline constexpr const char* BARRIER_CHAIN = "stvcfg_barrier";
inline constexpr const char* INIT_SCRIPT = "stvcfg_init";
inline constexpr const char* SETTER_SCRIPT = "stvcfg_set";

// The program text of a configured program's service module: its flags, answer and command
// declarations, the two (empty) generated scripts and a page of three chains: a barrier that holds
// a chain until the parameters are loaded, the chain that loads them at start and the chain that
// answers the configuration commands. Written as program text so that the module goes through the
// same parser and checks as hand-written programs. Only the script id shapes it.
std::string serviceModuleText(const ast::ConfigDecl& section);

}  // namespace stvcc::config
