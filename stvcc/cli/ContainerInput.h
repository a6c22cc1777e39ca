#pragma once

#include <optional>
#include <string>

#include "stvcc/Diagnostic.h"
#include "stvcc/ast/Program.h"
#include "stvcc/container/ScriptKey.h"
#include "stvcc/schema/Schema.h"

// A configurator container read for the compile road, in place of parsing program text.
struct ContainerProgram {
    stvcc::ast::Program program;
    // The reader's warnings; they open the run's diagnostics.
    stvcc::Diagnostics warnings;
};

// Reads the container at `path` with the run's schema and script key. On failure it has already
// reported why (under "Parse error:"), and the run ends with status 1.
std::optional<ContainerProgram> readContainerInput(const stvcc::schema::Schema& schema,
                                                   const stvcc::ScriptKeySelection& key, const std::string& path);
