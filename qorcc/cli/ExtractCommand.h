// Declares the extract road and the optional project.inc it scans main.p with.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "qorcc/cli/RunContext.h"
#include "qorcc/domain/Diagnostic.h"
#include "qorcc/ports/IFileSystem.h"

namespace qorcc::cli {

// Lists the public and event functions, EmitEvent calls and Subscribe calls of main.p, found by
// the worker's extract pass. Runs without tw_project.json, with an empty project.inc.
int runExtract(const RunContext& context, const std::filesystem::path& projectDir);

// The project's include text, or nothing when the project file is missing, unreadable or breaks
// the rules; the loader's and the rules' diagnostics and a note on why go to `diagnostics`.
std::optional<std::string> tryGenerateProjectInc(const std::filesystem::path& projectDir, ports::IFileSystem& files,
                                                 std::vector<domain::Diagnostic>& diagnostics);

}  // namespace qorcc::cli
