// The sync-stubs road: reconciles main.p's stubs with the endpoints and prints the new text and report.
#include "qorcc/cli/SyncStubsCommand.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include <nlohmann/json.hpp>

#include "qorcc/cli/MainScanner.h"
#include "qorcc/cli/OutputDocument.h"
#include "qorcc/cli/ProjectInput.h"
#include "qorcc/cli/WorkerInputs.h"
#include "qorcc/infrastructure/CppCodeGenerator.h"
#include "qorcc/infrastructure/JsonProjectLoader.h"
#include "qorcc/infrastructure/SourceLineIndex.h"
#include "qorcc/infrastructure/StdFilesystem.h"
#include "qorcc/infrastructure/ValidUtf8.h"
#include "qorcc/usecases/SyncStubsUseCase.h"
#include "qorcc/usecases/ValidateProjectUseCase.h"
#include "qorcc/wire/SyncChangesJson.h"

namespace qorcc::cli {

namespace fs = std::filesystem;

namespace {

// Carries a stub synchronisation from the project folder to one printed JSON document. The worker,
// the natives include and main.p are located first; then the project is loaded and validated,
// main.p is read and scanned beside a generated project.inc, and the symbols found meet the
// endpoints in SyncStubsUseCase. From loading onwards the findings gather in one array that goes
// into the success document or into the one `fail` prints. A step that fails ends the run with its
// exit status, so later steps can rely on complete input.
domain::Diagnostic syncError(std::string code, std::string message) {
    domain::Diagnostic diagnostic;
    diagnostic.severity = domain::Severity::Error;
    diagnostic.code = std::move(code);
    diagnostic.message = std::move(message);
    diagnostic.source = domain::DiagnosticSource::Sync;
    diagnostic.sourceDetail = "main.p";
    return diagnostic;
}

// The new text travels in a JSON document, which holds UTF-8 only: a script saved in another code
// page is named with the place of its first foreign byte rather than failing the whole run.
std::optional<domain::Diagnostic> notUtf8(const fs::path& mainPath, const std::string& text) {
    const std::optional<std::size_t> offset = infrastructure::firstInvalidUtf8(text);
    if (!offset) return std::nullopt;
    char byte[8];
    // The cast keeps a high byte from being sign-extended where char is signed: byte E9 prints as
    // "0xE9", four characters and a terminator in the eight available, instead of a cut-off
    // "0xFFFFF".
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(text[*offset]));
    const std::size_t line = infrastructure::SourceLineIndex(text).lineOf(*offset);
    // The path goes through replaceInvalidUtf8 because a file name may hold foreign bytes too, and
    // nlohmann's dump throws on invalid UTF-8 by default.
    domain::Diagnostic diagnostic = syncError(
        "SYNC_STUBS_MAIN_NOT_UTF8", infrastructure::replaceInvalidUtf8(mainPath.string()) +
                                        " is not valid UTF-8: byte " + byte + " at offset " + std::to_string(*offset) +
                                        " (line " + std::to_string(line) + "); save it as UTF-8 to sync stubs");
    diagnostic.line = static_cast<std::int32_t>(line);
    return diagnostic;
}

}  // namespace

int runSyncStubs(const RunContext& context, const fs::path& projectDir, const std::vector<std::string>& only) {
    if (!checkProjectFolder(context.out, projectDir)) return 2;
    const WorkerInputs inputs = findWorkerInputs(context, projectDir, "tw_natives.inc not found");
    // findWorkerInputs has already printed its failure document, so only the status is passed on;
    // printing here would put a second document on stdout.
    if (inputs.failureStatus != 0) return inputs.failureStatus;
    if (!fs::exists(projectDir / "tw_project.json")) {
        return failEarly(context.out, "CLI_NO_PROJECT_JSON", "sync-stubs requires tw_project.json", 2);
    }

    infrastructure::StdFilesystem files;
    infrastructure::JsonProjectLoader loader(files);
    const std::optional<ports::LoadResult> loaded = loadProject(context.out, loader, projectDir);
    if (!loaded) return 1;
    nlohmann::json diagnostics = nlohmann::json::array();
    // Captures the array by reference, so each call prints whatever has been gathered up to that
    // point, and hands the status back so that a caller can write `return fail(1)`.
    const auto fail = [&](int status) {
        writeJson({{"diagnostics", diagnostics}, {"mock", false}, {"ok", false}}, context.out);
        return status;
    };
    appendDiagnostics(diagnostics, loaded->diagnostics);
    const usecases::ValidateResult validated = usecases::ValidateProjectUseCase().validate(loaded->project);
    appendDiagnostics(diagnostics, validated.diagnostics);
    // Stubs reconciled with part of the project would drop what the loader could not read.
    if (validated.hasErrors() || domain::hasSeverity(loaded->diagnostics, domain::Severity::Error)) return fail(1);

    std::optional<ports::PawnScanInput> read = readScanInputOrFail(context.out, files, inputs);
    if (!read) return 3;
    ports::PawnScanInput input = std::move(*read);
    if (std::optional<domain::Diagnostic> problem = notUtf8(inputs.mainPath, input.mainSource)) {
        appendDiagnostics(diagnostics, {*problem});
        return fail(1);
    }
    // readScanInput leaves projectInc empty; it is filled here, before the scan, from the project
    // that has just passed validation.
    input.projectInc = infrastructure::CppCodeGenerator().generateProjectInc(loaded->project);

    MainScanner scanner(inputs.worker);
    ports::PawnScanResult scanned;
    try {
        scanned = scanner.scan(input);
    } catch (const ports::PawnCompilerError& error) {
        return failEarly(context.out, "PAWN_TRANSPORT", error.what(), 3);
    }
    // Added before manifestRead is tested, so that a failed extract pass still shows the worker's
    // own findings next to SYNC_STUBS_SCAN_FAILED.
    appendDiagnostics(diagnostics, scanned.diagnostics);
    // Without a manifest the symbols are empty, not absent: reconciling with them would stub every
    // handler main.p already has.
    if (!scanned.manifestRead) {
        appendDiagnostics(diagnostics, {syncError("SYNC_STUBS_SCAN_FAILED",
                                                  "the extract pass of main.p failed; no stub was synchronised")});
        return fail(1);
    }

    usecases::SyncStubsInput request;
    // The request only points at the project and the symbols; `loaded` and `scanned` are locals of
    // this function and outlive the call to run.
    request.project = &loaded->project;
    request.mainPContent = input.mainSource;
    request.symbols = &scanned.symbols;
    request.only = only;
    const usecases::SyncStubsResult result = usecases::SyncStubsUseCase().run(request);
    appendDiagnostics(diagnostics, result.diagnostics);
    if (!result.ok) {
        // An unknown endpoint counts as an invocation error, status 2, even when other diagnostics
        // stand beside it; any other refusal gives 1.
        const bool unknownEndpoint =
            std::any_of(result.diagnostics.begin(), result.diagnostics.end(),
                        [](const domain::Diagnostic& d) { return d.code == "SYNC_STUBS_UNKNOWN_ENDPOINT"; });
        return fail(unknownEndpoint ? 2 : 1);
    }
    writeJson({{"changes", wire::syncChangesToJson(result.changes)},
               {"diagnostics", diagnostics},
               {"mainPContent", result.mainPContent},
               {"mock", false},
               {"ok", true}},
              context.out);
    return 0;
}

}  // namespace qorcc::cli
