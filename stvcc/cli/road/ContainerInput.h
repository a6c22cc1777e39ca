// A configurator container read for the compile road, and the script-key note after a failed read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/Result.h"
#include "stvcc/ast/Program.h"
#include "stvcc/cli/road/CompileSink.h"
#include "stvcc/container/ScriptKey.h"
#include "stvcc/container/TwsToAstParser.h"
#include "stvcc/schema/Schema.h"

// A configurator container read for the compile road, in place of parsing program text.
struct ContainerProgram {
    stvcc::ast::Program program;
    // The reader's warnings; they open the run's diagnostics.
    stvcc::Diagnostics warnings;
};

// Reads the container at `path` (or its bytes) with the run's schema and script key. On failure
// it has already reported why (under `header`, with the key hint when the bytes held no
// document), and the road ends.
stvcc::Result<ContainerProgram, stvcc::Diagnostics> readContainerInput(const stvcc::schema::Schema& schema,
                                                                         const stvcc::ScriptKeySelection& key,
                                                                         const std::string& path,
                                                                         stvcc::ICompileSink& sink,
                                                                         const std::string& header = "Parse error:");
// After a container could not be read: the script-key note, when there is one, as a message.
void reportScriptKeyHint(stvcc::adapters::TwsDecryptStatus status, const stvcc::ScriptKeySelection& key,
                         stvcc::ICompileSink& sink);

stvcc::Result<ContainerProgram, stvcc::Diagnostics> readContainerBytes(const stvcc::schema::Schema& schema,
                                                                         const stvcc::ScriptKeySelection& key,
                                                                         std::vector<std::uint8_t> bytes,
                                                                         stvcc::ICompileSink& sink);
