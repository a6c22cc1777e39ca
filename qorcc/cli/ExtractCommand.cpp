// The extract road: lists the functions and event calls of main.p found by the worker's extract pass.
#include "qorcc/cli/ExtractCommand.h"

#include <nlohmann/json.hpp>

#include "qorcc/cli/MainScanner.h"
#include "qorcc/cli/OutputDocument.h"
#include "qorcc/cli/ProjectInput.h"
#include "qorcc/cli/WorkerInputs.h"
#include "qorcc/infrastructure/CppCodeGenerator.h"
#include "qorcc/infrastructure/JsonProjectLoader.h"
#include "qorcc/infrastructure/StdFilesystem.h"
#include "qorcc/usecases/ExtractSymbolsUseCase.h"
#include "qorcc/usecases/ValidateProjectUseCase.h"
#include "qorcc/wire/ScriptSymbolsJson.h"

namespace qorcc::cli {

namespace fs = std::filesystem;

namespace {

// Scans main.p with the worker and prints the symbols found as one JSON document. runExtract first
// checks the folder and the worker's inputs, then asks tryGenerateProjectInc for the include text
// that the scan needs. Problems with the project do not stop the scan: they gather in a shared
// diagnostics list, which is printed ahead of the scan's own and can still turn the result to
// failure.
void note(std::vector<domain::Diagnostic>& diagnostics, std::string code, std::string message) {
    diagnostics.push_back(domain::projectDiagnostic(domain::Severity::Note, std::move(code), std::move(message)));
}

}  // namespace

std::optional<std::string> tryGenerateProjectInc(const fs::path& projectDir, ports::IFileSystem& files,
                                                 std::vector<domain::Diagnostic>& diagnostics) {
    if (!files.exists(projectDir / "tw_project.json")) {
        note(diagnostics, "EXTRACT_NO_PROJECT_JSON", "no tw_project.json found; running with empty project.inc");
        return std::nullopt;
    }
    infrastructure::JsonProjectLoader loader(files);
    ports::LoadResult loaded;
    // Only a JSON parse error becomes a note here. Other exceptions leave this function and end
    // the run.
    try {
        loaded = loader.load(projectDir);
    } catch (const ports::JsonParseError& error) {
        note(diagnostics, "EXTRACT_PROJECT_JSON_LOAD_FAILED", std::string("tw_project.json load failed: ") + error.what());
        return std::nullopt;
    }
    // Added before the rules run, so the loader's findings are reported even when validation then
    // gives up on the include text.
    diagnostics.insert(diagnostics.end(), loaded.diagnostics.begin(), loaded.diagnostics.end());
    const usecases::ValidateResult validated = usecases::ValidateProjectUseCase().validate(loaded.project);
    diagnostics.insert(diagnostics.end(), validated.diagnostics.begin(), validated.diagnostics.end());
    // Only errors from the rules stop the generation. After a loader error the text is still made
    // from what was loaded, and runExtract reports the failure through the diagnostics list.
    if (validated.hasErrors()) {
        note(diagnostics, "EXTRACT_INVALID_PROJECT_JSON", "project validation failed; using empty project.inc");
        return std::nullopt;
    }
    return infrastructure::CppCodeGenerator().generateProjectInc(loaded.project);
}

// Returns 2 for a bad folder, the status from findWorkerInputs when that fails, 3 when the scan
// input cannot be read or the worker breaks down, 1 when the printed document has "ok" false, and
// 0 otherwise.
int runExtract(const RunContext& context, const fs::path& projectDir) {
    if (!checkProjectFolder(context.out, projectDir)) return 2;
    const WorkerInputs inputs = findWorkerInputs(context, projectDir, "tw_natives.inc not found");
    if (inputs.failureStatus != 0) return inputs.failureStatus;

    infrastructure::StdFilesystem files;
    std::optional<ports::PawnScanInput> read = readScanInputOrFail(context.out, files, inputs);
    if (!read) return 3;
    ports::PawnScanInput input = std::move(*read);
    std::vector<domain::Diagnostic> diagnostics;
    // No include text becomes an empty one, so the scan runs either way.
    input.projectInc = tryGenerateProjectInc(projectDir, files, diagnostics).value_or("");

    MainScanner scanner(inputs.worker);
    usecases::ExtractSymbolsResult extracted;
    try {
        extracted = usecases::ExtractSymbolsUseCase(scanner).run(input);
    } catch (const ports::PawnCompilerError& error) {
        return failEarly(context.out, "PAWN_TRANSPORT", error.what(), 3);
    }

    // Both halves must hold. A missing tw_project.json adds just a note, so a good scan without a
    // project file still exits with 0.
    const bool ok = extracted.ok && !domain::hasSeverity(diagnostics, domain::Severity::Error);
    nlohmann::json list = nlohmann::json::array();
    appendDiagnostics(list, diagnostics);
    appendDiagnostics(list, extracted.diagnostics);
    // Not const, because its three lists are moved out into the document below.
    nlohmann::json symbols = wire::scriptSymbolsToJson(extracted.symbols);
    writeJson({{"diagnostics", std::move(list)},
               {"emitEventCalls", std::move(symbols["emitEventCalls"])},
               {"mock", false},
               {"ok", ok},
               {"publicFunctions", std::move(symbols["publicFunctions"])},
               {"subscribeCalls", std::move(symbols["subscribeCalls"])}},
              context.out);
    return ok ? 0 : 1;
}

}  // namespace qorcc::cli
