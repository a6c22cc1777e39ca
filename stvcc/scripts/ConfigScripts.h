// The generated init and setter scripts of a configured program and their common source.
#pragma once

#include <string>
#include <string_view>

#include "stvcc/ast/Program.h"

// The two generated Pawn scripts of a configured program. Both begin with the common source: ten
// lookup functions that carry everything parameter-specific (positions by id, kinds, ROM keys and
// sizes, the variable behind each parameter, the checks a new value must pass) and the fixed
// support functions. The rest of each script is fixed text.
namespace stvcc::config {

std::string commonSource(const ast::ConfigDecl& section);

// Runs once at start: loads every parameter's stored value from ROM into its variable and marks
// (in stvcfg_stored) the values it rejects.
std::string initScriptSource(const ast::ConfigDecl& section);

// Runs for every configuration command: reads or writes one parameter and leaves the answer in
// stvcfg_answer. `schemaTag` is the tag the commands must carry.
std::string setterScriptSource(const ast::ConfigDecl& section, const std::string& schemaTag);

// Every occurrence of a non-empty pattern, left to right; inserted text is never searched again.
std::string replaceAll(std::string_view text, std::string_view pattern, std::string_view replacement);

}  // namespace stvcc::config
