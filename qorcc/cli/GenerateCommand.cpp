// The generate road: loads and validates the project and writes its project.inc.
#include "qorcc/cli/GenerateCommand.h"

#include <optional>

#include "qorcc/cli/OutputDocument.h"
#include "qorcc/cli/ProjectInput.h"
#include "qorcc/infrastructure/CppCodeGenerator.h"
#include "qorcc/infrastructure/JsonProjectLoader.h"
#include "qorcc/infrastructure/StdFilesystem.h"
#include "qorcc/ports/FileSystemError.h"
#include "qorcc/usecases/ValidateProjectUseCase.h"

namespace qorcc::cli {

// Turns a project folder into a written project.inc and a JSON report on it. The project is
// loaded, then checked against the rules, and the file is written only when neither step gave an
// error. Each way out prints one document and returns its status: 2 for a missing folder or a
// failed write, 1 for a project that cannot be loaded or has errors, 0 for success.
int runGenerate(const RunContext& context, const std::filesystem::path& projectDir) {
    if (!checkProjectFolder(context.out, projectDir)) return 2;
    infrastructure::StdFilesystem files;
    infrastructure::JsonProjectLoader loader(files);
    const std::optional<ports::LoadResult> loaded = loadProject(context.out, loader, projectDir);
    if (!loaded) return 1;
    nlohmann::json diagnostics = nlohmann::json::array();
    appendDiagnostics(diagnostics, loaded->diagnostics);
    const usecases::ValidateResult validated = usecases::ValidateProjectUseCase().validate(loaded->project);
    appendDiagnostics(diagnostics, validated.diagnostics);
    // An error of the loader leaves out part of the project, as one of the rules does.
    if (validated.hasErrors() || domain::hasSeverity(loaded->diagnostics, domain::Severity::Error)) {
        // Returning here leaves an earlier project.inc as it was.
        writeJson({{"diagnostics", diagnostics}, {"ok", false}}, context.out);
        return 1;
    }

    const std::string text = infrastructure::CppCodeGenerator().generateProjectInc(loaded->project);
    const std::filesystem::path target = projectDir / "project.inc";
    try {
        // The text goes out as bytes, and "projectIncBytes" below counts bytes too, not
        // characters: an "é" in UTF-8 adds 2.
        files.writeBytes(target, std::vector<std::uint8_t>(text.begin(), text.end()));
    } catch (const ports::FileSystemError& error) {
        // This document holds the write error alone; diagnostics gathered above, such as warnings,
        // are not printed.
        return failEarly(context.out, "CLI_PROJECT_INC_WRITE_FAILED",
                         std::string("could not write project.inc: ") + error.what(), 2);
    }
    writeJson({{"diagnostics", diagnostics},
               {"ok", true},
               {"projectIncBytes", text.size()},
               {"projectIncPath", target.string()}},
              context.out);
    return 0;
}

}  // namespace qorcc::cli
