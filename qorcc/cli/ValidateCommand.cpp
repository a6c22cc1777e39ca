// The validate road: the project's rules, then the handlers of main.p against its registrations.
#include "qorcc/cli/ValidateCommand.h"

#include <new>
#include <string>

#include "qorcc/cli/Discovery.h"
#include "qorcc/cli/MainScanner.h"
#include "qorcc/cli/OutputDocument.h"
#include "qorcc/cli/ProjectInput.h"
#include "qorcc/cli/WorkerInputs.h"
#include "qorcc/infrastructure/CppCodeGenerator.h"
#include "qorcc/infrastructure/JsonProjectLoader.h"
#include "qorcc/infrastructure/StdFilesystem.h"
#include "qorcc/ports/FileSystemError.h"
#include "qorcc/usecases/CheckEventRegistrationUseCase.h"
#include "qorcc/usecases/ExtractSymbolsUseCase.h"
#include "qorcc/usecases/ValidateProjectUseCase.h"
#include "qorcc/wire/DiagnosticJson.h"

namespace qorcc::cli {

namespace fs = std::filesystem;

// Judges a project in two stages and prints one JSON document with the findings and an "ok" flag.
// runValidate loads the project and applies its rules; only when neither step reports an error
// does it call the orphan-event stage, which scans main.p through the worker and compares the
// symbols with the registrations. Both stages append to the same "diagnostics" array. A stage that
// lacks a tool or cannot read its sources adds a note rather than an error, so the verdict on the
// project itself stands.
void appendOrphanEventDiagnostics(const RunContext& context, const fs::path& projectDir, const domain::Project& project,
                                  nlohmann::json& document) {
    nlohmann::json& diagnostics = document["diagnostics"];
    const auto skip = [&](const std::string& message) {
        diagnostics.push_back(wire::diagnosticToJson(
            domain::projectDiagnostic(domain::Severity::Note, "VALIDATE_EVENT_CHECK_SKIPPED", message)));
    };
    // A project without main.p has no handlers to compare, so the stage ends here without even a
    // note.
    const fs::path mainPath = projectDir / "main.p";
    if (!fs::exists(mainPath)) return;
    const DiscoveryInputs discovery{context.executablePath, fs::current_path(), context.workerPathVariable,
                                    context.nativesIncPathVariable};
    const fs::path worker = findWorker(discovery);
    if (worker.empty()) return skip("qorcc-pawn-worker not found; orphan-event check skipped");
    const fs::path natives = findNativesInc(projectDir, discovery);
    if (natives.empty()) return skip("tw_natives.inc not found; orphan-event check skipped");

    infrastructure::StdFilesystem files;
    ports::PawnScanInput input;
    try {
        input = readScanInput(files, mainPath, natives);
    } catch (const ports::FileSystemError& error) {
        return skip(std::string("could not read sources: ") + error.what());
    }
    try {
        // The bad_alloc handler has to stay ahead of the catch-all: memory exhaustion leaves this
        // function as an exception, while any other generator failure becomes a skip note.
        input.projectInc = infrastructure::CppCodeGenerator().generateProjectInc(project);
    } catch (const std::bad_alloc&) {
        throw;  // the run's, reported as such
    } catch (...) {
        return skip("project.inc codegen failed; orphan-event check skipped");
    }

    MainScanner scanner(worker);
    usecases::ExtractSymbolsResult extracted;
    try {
        extracted = usecases::ExtractSymbolsUseCase(scanner).run(input);
    } catch (const ports::PawnCompilerError& error) {
        return skip(std::string("scriptcc transport failed: ") + error.what());
    }
    // Errors from the extract pass go into the same array as those of the registration check, so
    // either kind turns the caller's verdict to false.
    appendDiagnostics(diagnostics, extracted.diagnostics);
    appendDiagnostics(diagnostics, usecases::CheckEventRegistrationUseCase().check(project, extracted.symbols));
}

int runValidate(const RunContext& context, const fs::path& projectDir) {
    if (!checkProjectFolder(context.out, projectDir)) return 2;
    nlohmann::json document = {{"diagnostics", nlohmann::json::array()}};
    // The reference stays good when "ok" is added later, because nlohmann's default object is a
    // std::map, whose insertions do not move existing values.
    nlohmann::json& diagnostics = document["diagnostics"];

    infrastructure::StdFilesystem files;
    infrastructure::JsonProjectLoader loader(files);
    ports::LoadResult loaded;
    try {
        loaded = loader.load(projectDir);
    } catch (const ports::JsonParseError& error) {
        // With nothing loaded there is no project to validate, so this one entry is built by hand
        // and the document is closed at once with status 1.
        diagnostics.push_back({{"code", "PROJECT_LOAD_FAILED"},
                               {"message", std::string("failed to load tw_project.json: ") + error.what()},
                               {"severity", "error"},
                               {"source", "project"}});
        document["ok"] = false;
        writeJson(document, context.out);
        return 1;
    }
    appendDiagnostics(diagnostics, loaded.diagnostics);
    const usecases::ValidateResult validated = usecases::ValidateProjectUseCase().validate(loaded.project);
    appendDiagnostics(diagnostics, validated.diagnostics);

    // An error of the loader leaves out part of the project: the project fails, and the script's
    // handlers are not checked against what is left.
    bool ok = !validated.hasErrors() && !domain::hasSeverity(loaded.diagnostics, domain::Severity::Error);
    if (ok) {
        // Marks where the stage's own entries begin. With three earlier warnings stageStart is 3;
        // if the stage adds a note and an error, the loop passes index 3, stops after index 4 with
        // ok false, and the run returns 1.
        const std::size_t stageStart = diagnostics.size();
        appendOrphanEventDiagnostics(context, projectDir, loaded.project, document);
        for (std::size_t i = stageStart; i < diagnostics.size() && ok; ++i) ok = diagnostics[i]["severity"] != "error";
    }
    document["ok"] = ok;
    writeJson(document, context.out);
    return ok ? 0 : 1;
}

}  // namespace qorcc::cli
