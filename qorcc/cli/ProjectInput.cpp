// Checks the project folder, loads tw_project.json, and appends diagnostics to a document's list.
#include "qorcc/cli/ProjectInput.h"

#include <string>

#include "qorcc/cli/OutputDocument.h"
#include "qorcc/wire/DiagnosticJson.h"

namespace qorcc::cli {

// Gives the roads a common start: check the folder, load the project, collect diagnostics. A
// failed check or load has already printed its document when it returns false or nothing, so the
// caller must just return a status and print no second one.
bool checkProjectFolder(std::ostream& out, const std::filesystem::path& projectDir) {
    // An error other than absence while looking throws.
    if (!projectDir.empty() && std::filesystem::exists(projectDir)) return true;
    writeJson(earlyFailureDocument("CLI_NO_PROJECT_DIR", "project directory does not exist: " + projectDir.string()),
              out);
    return false;
}

std::optional<ports::LoadResult> loadProject(std::ostream& out, ports::IProjectLoader& loader,
                                             const std::filesystem::path& projectDir) {
    try {
        // Only a parse error is turned into a document; other exceptions pass through to the
        // caller.
        return loader.load(projectDir);
    } catch (const ports::JsonParseError& error) {
        writeJson(earlyFailureDocument("PROJECT_LOAD_FAILED", std::string("failed to load tw_project.json: ") + error.what()),
                  out);
        return std::nullopt;
    }
}

void appendDiagnostics(nlohmann::json& list, const std::vector<domain::Diagnostic>& diagnostics) {
    // Appends without clearing, so repeated calls keep the order in which the steps ran.
    for (const domain::Diagnostic& diagnostic : diagnostics) list.push_back(wire::diagnosticToJson(diagnostic));
}

}  // namespace qorcc::cli
