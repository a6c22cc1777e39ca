// Declares the first steps of the roads that work on a project folder.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "qorcc/domain/Diagnostic.h"
#include "qorcc/ports/IProjectLoader.h"

namespace qorcc::cli {

// The first steps of the roads that work on a project folder. Each prints its early-failure
// document when it fails; the road then ends with its own status.

// The folder must be named and exist (any kind of entry counts): "CLI_NO_PROJECT_DIR".
bool checkProjectFolder(std::ostream& out, const std::filesystem::path& projectDir);

// tw_project.json must be readable JSON: "PROJECT_LOAD_FAILED".
std::optional<ports::LoadResult> loadProject(std::ostream& out, ports::IProjectLoader& loader,
                                             const std::filesystem::path& projectDir);

void appendDiagnostics(nlohmann::json& list, const std::vector<domain::Diagnostic>& diagnostics);

}  // namespace qorcc::cli
