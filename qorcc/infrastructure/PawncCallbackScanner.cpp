// Runs the worker's extract pass over main.p and reads its manifest into symbols and diagnostics.
#include "qorcc/infrastructure/PawncCallbackScanner.h"

#include <string>

#include "qorcc/infrastructure/ExtractManifest.h"
#include "qorcc/infrastructure/PawnStderrParser.h"
#include "qorcc/infrastructure/WorkerRun.h"
#include "qorcc/ports/IPawnCompiler.h"
#include "qorcc/wire/WorkerRequest.h"

namespace qorcc::infrastructure {

namespace {

using domain::Diagnostic;
using domain::Severity;
using ports::SpawnOutcome;

Diagnostic runError(std::string code, std::string message) {
    return domain::pawnDiagnostic(Severity::Error, std::move(code), std::move(message));
}

std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

}  // namespace

// The worker's messages are parsed before the outcome is looked at, so every returned result
// carries them, followed by the error for a run that failed. manifestRead is set to true only on
// the last path, after the manifest has gone through readExtractManifest.
ports::PawnScanResult PawncCallbackScanner::scan(const ports::PawnScanInput& input) {
    ports::SpawnRequest spawn = workerSpawnRequest(config_);
    spawn.args.emplace_back("--pass=extract");

    wire::WorkerRequest record;
    record.kind = wire::WorkerRequestKind::Extract;
    record.finalStackCells = 0;
    for (const auto& [name, value] : input.defines) {
        // An empty value passes the bare name: {"DEBUG", ""} gives "DEBUG", while {"MAX", "4"}
        // gives "MAX=4".
        std::string define = value.empty() ? name : name + "=" + value;
        // The same text goes to the command line and into the record. The argument is built first
        // because the next line moves the text away.
        spawn.args.push_back("--define=" + define);
        record.defines.push_back(std::move(define));
    }
    spawn.args.emplace_back("--source-name=main.p");
    record.sourceName = "main.p";
    record.mainSource = bytes(input.mainSource);
    record.projectInc = bytes(input.projectInc);
    record.nativesInc = bytes(input.nativesInc);
    spawn.stdinBytes = wire::encode(record);

    const ports::SpawnResult ran = runWorker(spawner_, spawn);

    ports::PawnScanResult result;
    result.diagnostics = parsePawnStderr(ran.stderrBytes).diagnostics;
    switch (ran.outcome) {
    case SpawnOutcome::WallTimeout:
        result.diagnostics.push_back(runError("PAWN_TIMEOUT", "extract pass exceeded wall-clock timeout"));
        return result;
    case SpawnOutcome::IdleTimeout:
        result.diagnostics.push_back(runError("PAWN_HUNG", "extract pass produced no output before idle timeout"));
        return result;
    case SpawnOutcome::OutputLimit:
        result.diagnostics.push_back(runError("PAWN_OUTPUT_LIMIT", "extract pass exceeded stdout/stderr cap"));
        return result;
    case SpawnOutcome::Signalled:
        result.diagnostics.push_back(runError("PAWN_CRASH", "extract pass crashed"));
        return result;
    case SpawnOutcome::Exited: break;
    }

    // A run without an exit code counts as status 0, so with an empty output it ends in the
    // exception below and not in PAWN_EXTRACT_FAILED.
    const std::int32_t exitCode = ran.exitCode.value_or(0);
    if (ran.stdoutBytes.empty()) {
        // Success without a manifest breaks the agreement with the worker and says nothing about
        // the script, so it is thrown and not returned as a diagnostic.
        if (exitCode == 0) throw ports::PawnCompilerError("PAWN_PROTOCOL: empty manifest");
        // No manifest means no symbols: the scan failed, whatever the worker wrote on its error stream.
        result.diagnostics.push_back(runError(
            "PAWN_EXTRACT_FAILED", "extract pass exited with status " + std::to_string(exitCode) + " and no manifest"));
        return result;
    }
    // The view borrows the bytes held by `ran`, which must outlive the reading. A non-zero status
    // does not stop it: any output is read as a manifest.
    const std::string_view manifest(reinterpret_cast<const char*>(ran.stdoutBytes.data()), ran.stdoutBytes.size());
    ports::PawnScanResult read = readExtractManifest(manifest, input.mainSource);
    result.symbols = std::move(read.symbols);
    result.manifestRead = true;
    // Appended, not assigned, so the compiler messages already in the result stay ahead of those
    // from the manifest.
    result.diagnostics.insert(result.diagnostics.end(), std::make_move_iterator(read.diagnostics.begin()),
                              std::make_move_iterator(read.diagnostics.end()));
    return result;
}

}  // namespace qorcc::infrastructure
