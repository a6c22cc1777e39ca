// The compile command: the request made from the options, the compile road run, its artifacts written.
#include <exception>
#include <iostream>

#include "stvcc/OutOfMemory.h"
#include "stvcc/cli/ArtifactPlan.h"
#include "stvcc/cli/ArtifactWriter.h"
#include "stvcc/cli/Driver.h"
#include "stvcc/cli/LedgerObserver.h"
#include "stvcc/cli/Refusals.h"
#include "stvcc/cli/road/CompileRoad.h"
#include "stvcc/cli/road/InputPath.h"
#include "stvcc/scripts/EmbeddedScriptCompiler.h"

namespace {

// Translates the command line's options into the road's request. The request keeps bare pointers
// to the observer and the script compiler, so both must outlive the run of the road; the caller
// holds them as locals around it.
stvcc::CompileRequest compileRequest(const Options& options, const stvcc::ScriptKeySelection& key,
                                     stvcc::IRunPathObserver& paths, stvcc::ports::IScriptCompiler& scripts) {
    stvcc::CompileRequest request;
    // The extension alone decides how the input is read, and the script key travels with a
    // container input but not with program text.
    if (inputExtension(options.input) == "tws") {
        request.input = stvcc::ContainerFileInput{options.input, key};
    } else {
        request.input = stvcc::ProgramFileInput{options.input};
    }
    if (options.useBuiltinSchema) {
        request.schema = stvcc::BuiltInSchema{};
    } else {
        request.schema = stvcc::SchemaFile{options.schemaPath};
    }
    request.localConstPath = options.localConstPath;
    request.pawnNativesPath = options.pawnNativesPath;
    request.executableDir = options.executableDir;
    request.strictVariableTypes = !options.ignoreTypeErrors;
    request.scriptIncludeDirs = options.pawnIncludeDirs;
    request.pawnDebug = options.pawnDebug;
    request.scriptCompiler = &scripts;
    request.paths = &paths;
    // Only the artifact is written; the program and its graph go as soon as the road is done with them.
    request.keepProgramAndGraph = false;
    return request;
}

int compileAndWrite(Options& options, const stvcc::ScriptKeySelection& key, stvcc::RunLog* log,
                    stvcc::PathLedger& ledger, stvcc::ICompileSink& sink) {
    // The resolved path is stored back into the options, so that the checks and the artifact plan
    // work from one name. Resolving it again later returns it unchanged, because a non-empty
    // output wins.
    options.output = effectiveOutputPath(options);
    // A clash that can be seen already ends the run before the work of compiling.
    if (refuseArtifactClash(options, ledger, sink)) {
        return 1;
    }
    LedgerObserver paths(options, ledger, sink);
    stvcc::adapters::EmbeddedScriptCompiler scripts;
    const stvcc::CompileOutcome outcome = stvcc::runCompileRoad(compileRequest(options, key, paths, scripts), sink);
    if (!outcome.succeeded()) {
        return 1;
    }
    // The image enters the log before it is written, so the log has it even if the writing fails.
    if (log != nullptr) {
        log->addArtifact("local-raw", outcome.artifact);
    }
    // The observer had the ledger while the road ran, so the output and the log are checked
    // against it once more, now that the inputs have been read and before a file is replaced.
    if (refuseLogClash(options, ledger, sink) || refuseArtifactClash(options, ledger, sink)) {
        return 1;
    }
    if (!stvcc::whileDoing("writing the artifacts",
                           [&] { return writeArtifacts(outcome.artifact, options, key, outcome.programName); })) {
        return 1;
    }
    // Warnings come last, under an empty header, and leave the exit status at 0.
    const stvcc::Diagnostics warnings = outcome.warnings();
    if (!warnings.empty()) {
        sink.report("", warnings);
    }
    return 0;
}

}  // namespace

int runCompileCommand(Options& options, const stvcc::ScriptKeySelection& key, stvcc::RunLog* log,
                      stvcc::PathLedger& ledger, stvcc::ICompileSink& sink) {
    // The handler for std::bad_alloc has to stand before the one for std::exception, its base
    // class; the other way round, running out of memory would end here as an ordinary error with
    // status 1.
    try {
        return compileAndWrite(options, key, log, ledger, sink);
    } catch (const std::bad_alloc&) {
        throw;  // reported at the top, where the run's memory is free again
    } catch (const std::exception& error) {
        std::cerr << "Error: " << error.what() << "\n";
        return 1;
    }
}
