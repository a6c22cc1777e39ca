#include "qorcc/cli/GenerateCommand.h"

#include "qorcc/cli/Discovery.h"
#include "qorcc/cli/OutputDocument.h"
#include "qorcc/infrastructure/CppCodeGenerator.h"
#include "qorcc/infrastructure/JsonProjectLoader.h"
#include "qorcc/infrastructure/StdFilesystem.h"
#include "qorcc/ports/FileSystemError.h"
#include "qorcc/usecases/ValidateProjectUseCase.h"
#include "qorcc/wire/DiagnosticJson.h"

namespace qorcc::cli {

int runGenerate(const RunContext& context, const std::filesystem::path& projectDir) {
    if (!projectFolderExists(projectDir)) {
        return failEarly(context.out, "CLI_NO_PROJECT_DIR", "project directory does not exist: " + projectDir.string(), 2);
    }
    infrastructure::StdFilesystem files;
    infrastructure::JsonProjectLoader loader(files);
    ports::LoadResult loaded;
    try {
        loaded = loader.load(projectDir);
    } catch (const ports::JsonParseError& error) {
        return failEarly(context.out, "PROJECT_LOAD_FAILED", std::string("failed to load tw_project.json: ") + error.what(),
                         1);
    }
    nlohmann::json diagnostics = nlohmann::json::array();
    for (const domain::Diagnostic& diagnostic : loaded.diagnostics) diagnostics.push_back(wire::diagnosticToJson(diagnostic));
    const usecases::ValidateResult validated = usecases::ValidateProjectUseCase().validate(loaded.project);
    for (const domain::Diagnostic& diagnostic : validated.diagnostics) {
        diagnostics.push_back(wire::diagnosticToJson(diagnostic));
    }
    if (validated.hasErrors()) {
        writeJson({{"diagnostics", diagnostics}, {"ok", false}}, context.out);
        return 1;
    }

    const std::string text = infrastructure::CppCodeGenerator().generateProjectInc(loaded.project);
    const std::filesystem::path target = projectDir / "project.inc";
    try {
        files.writeBytes(target, std::vector<std::uint8_t>(text.begin(), text.end()));
    } catch (const ports::FileSystemError& error) {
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
