// Declares the validate road and its orphan-event stage.
#pragma once

#include <filesystem>

#include <nlohmann/json.hpp>

#include "qorcc/cli/RunContext.h"
#include "qorcc/domain/Project.h"

namespace qorcc::cli {

// Loads and validates the project; when its rules find no error, checks the handlers of main.p
// against the project's registrations through the worker's extract pass. Never writes a file.
int runValidate(const RunContext& context, const std::filesystem::path& projectDir);

// The orphan-event stage: appends to the document's "diagnostics" the extract pass's findings and
// those of the event-registration check, or one note saying why the stage could not run.
void appendOrphanEventDiagnostics(const RunContext& context, const std::filesystem::path& projectDir,
                                  const domain::Project& project, nlohmann::json& document);

}  // namespace qorcc::cli
