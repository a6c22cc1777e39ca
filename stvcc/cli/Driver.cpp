// The stvcc process: option checks, the run mode chosen, the run log, standard-error capture and JSON mode.
#include "stvcc/cli/Driver.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <system_error>

#include <unistd.h>

#include "stvcc/OutOfMemory.h"
#include "stvcc/cli/ArtifactPlan.h"
#include "stvcc/cli/ConsoleSink.h"
#include "stvcc/cli/ContainerToTwc.h"
#include "stvcc/cli/ContainerUpdate.h"
#include "stvcc/cli/DiagnosticCapture.h"
#include "stvcc/cli/DiagnosticTranscript.h"
#include "stvcc/cli/Refusals.h"
#include "stvcc/cli/StreamTee.h"
#include "stvcc/cli/Usage.h"
#include "stvcc/cli/road/ConfigResolver.h"
#include "stvcc/cli/road/InputPath.h"
#include "stvcc/scripts/PawnCompilerAdapter.h"

namespace fs = std::filesystem;

namespace {

using stvcc::adapters::config::ConfigResolver;
using stvcc::adapters::config::ConfigResolverOptions;

int fail(const std::string& message) {
    std::cerr << "Error: " << message << "\n";
    return 1;
}

bool sameDirectory(const std::string& first, const fs::path& second) {
    std::error_code error;
    return fs::equivalent(first, second, error) && !error;
}

// Script includes are searched in the input's directory, then the working directory, then -I.
void extendIncludeDirectories(Options& options) {
    auto& dirs = options.pawnIncludeDirs;
    if (!options.input.empty()) {
        dirs.insert(dirs.begin(), inputDirectory(options.input).string());
    }
    std::error_code error;
    const fs::path current = fs::current_path(error);
    if (error) {
        return;
    }
    if (std::none_of(dirs.begin(), dirs.end(), [&](const std::string& dir) { return sameDirectory(dir, current); })) {
        dirs.insert(dirs.empty() ? dirs.begin() : dirs.begin() + 1, current.string());
    }
}

int checkNativesFile(const Options& options, stvcc::ICompileSink& sink) {
    const ConfigResolver resolver(ConfigResolverOptions{options.executableDir, "", "", options.pawnNativesPath});
    const auto resolved = resolver.resolvePawnNatives();
    if (!resolved.isOk()) {
        return fail(resolved.error());
    }
    // Only proves that the file loads; the compile loads it again when the program has scripts.
    const std::string problem =
        stvcc::adapters::PawnCompilerAdapter(resolved.value().path, stvcc::adapters::PawnCompileOptions{})
            .nativesError();
    if (!problem.empty()) {
        const std::string message = "--pawn-natives: " + resolved.value().path + ": " + problem;
        sink.codedMessage("Error: " + message, stvcc::adapters::nativesFileDiagnostic(message));
        return 1;
    }
    return 0;
}

// Everything a run prints on standard output is written by now: a path the caller never saw
// (standard output on a full disk, a closed pipe) fails the run like any other lost output.
int flushStandardOutput(int status) {
    errno = 0;
    std::cout.flush();
    if (std::cout) {
        return status;
    }
    const int error = errno;
    std::cerr << "Error: cannot write to standard output" << (error != 0 ? std::string(": ") + std::strerror(error) : "")
              << "\n";
    return status == 0 ? 1 : status;
}

// The key options must resolve and a named catalogue must be found before the server
// takes over standard input and output.
int runServer(const Options& options, const ServerEntry& server) {
    if (!server) {
        return fail("--server is not supported by this build");
    }
    ServerLaunch launch;
    launch.keyOptions = stvcc::ScriptKeyOptions{options.scriptKeyHex, options.scriptKeyFile};
    launch.trace = flowTraceOf(options);
    const auto key = stvcc::resolveScriptKey(launch.keyOptions);
    if (!key.isOk()) {
        return fail(key.error());
    }
    if (!options.localConstPath.empty()) {
        const auto resolved =
            ConfigResolver(ConfigResolverOptions{options.executableDir, "", options.localConstPath, ""})
                .resolveLocalConst();
        if (!resolved.isOk()) {
            return fail(resolved.error());
        }
        launch.localConstPath = resolved.value().path;
    }
    return server(launch);
}

int runConvertOrCompile(Options& options, stvcc::RunLog* log, stvcc::PathLedger& ledger, stvcc::ICompileSink& sink) {
    const auto key = stvcc::resolveScriptKey(stvcc::ScriptKeyOptions{options.scriptKeyHex, options.scriptKeyFile});
    if (!key.isOk()) {
        return fail(key.error());
    }
    const stvcc::ScriptKeySelection& selection = key.value();

    const bool serverArtifact = options.emits(EmitTarget::ServerRaw) || options.emits(EmitTarget::ServerEnc);
    if (options.emits(EmitTarget::ServerEnc) && selection.isPlaceholder) {
        return fail(
            "--emit=server-enc needs a script key, but the built-in key is the all-zero placeholder - pass "
            "--script-key-hex or --script-key-file");
    }
    if (!serverArtifact && !options.algorithmName.empty()) {
        return fail(
            "--algorithm-name is not supported without a server artifact (add --emit=server-raw or "
            "--emit=server-enc)");
    }
    if (!serverArtifact && options.deterministicFill) {
        return fail(
            "--deterministic-fill is not supported without a server artifact (add --emit=server-raw or "
            "--emit=server-enc)");
    }

    const std::string extension = inputExtension(options.input);
    if (extension != "tws" && extension != "twc") {
        return fail("unsupported input format ." + stvcc::shownArgument(extension) + "; expected .twc or .tws");
    }
    if (options.verbose && (extension == "tws" || selection.fromOption)) {
        std::cout << "Script key: " << stvcc::describeScriptKeySource(selection) << "\n";
    }
    if (options.toTws) {
        if (extension == "twc") {
            return fail("--to-tws requires .tws input file");
        }
        return stvcc::whileDoing("writing the scripts into the container",
                                 [&] { return runContainerUpdate(options, selection, ledger, sink); });
    }
    if (options.toTwc) {
        if (extension == "twc") {
            return fail("--to-twc requires .tws input file");
        }
        return stvcc::whileDoing("converting the container to program text",
                                 [&] { return runContainerToTwc(options, selection, ledger, sink); });
    }
    return stvcc::whileDoing("compiling the program",
                             [&] { return runCompileCommand(options, selection, log, ledger, sink); });
}

}  // namespace

int runStvcc(Options& options, const std::string& programText, stvcc::RunLog* log, stvcc::PathLedger& ledger,
             stvcc::ICompileSink& sink, const ServerEntry& server) {
    options.executableDir = getExecutableDir(programText);
    extendIncludeDirectories(options);

    if (options.argError) {
        printUsage(programText);
        return 1;
    }
    if (options.showVersion) {
        printVersion();
        return 0;
    }
    if (options.showHelp) {
        printUsage(programText);
        return 0;
    }
    if (refuseConflictingModes(options, sink)) {
        return 1;
    }
    if (!options.pawnNativesPath.empty() && (options.toTwc || options.toTws)) {
        return fail("--pawn-natives is not supported with " + conversionModeName(options) +
                    " (conversion does not compile PAWN scripts)");
    }
    for (const auto& [given, name] : {std::pair{&options.schemaPath, "--schema"},
                                      std::pair{&options.localConstPath, "--local-const"}}) {
        if (options.toTws && !given->empty()) {
            return fail(std::string(name) + " is not supported with --to-tws (the container is edited, not compiled)");
        }
    }
    if (!options.scriptsFrom.empty() && !options.toTws) {
        return fail("--scripts-from is only used with --to-tws");
    }
    if (options.plaintext && !options.toTws) {
        return fail("--plaintext is only used with --to-tws");
    }
    if (!options.pawnNativesPath.empty()) {
        if (options.server) {
            return fail("--pawn-natives is not supported with --server (the server does not compile PAWN scripts)");
        }
        if (checkNativesFile(options, sink) != 0) {
            return 1;
        }
    }
    if (options.server) {
        return runServer(options, server);
    }
    if (options.input.empty()) {
        printUsage(programText);
        return 1;
    }
    return runConvertOrCompile(options, log, ledger, sink);
}

int runMain(Options& options, const char* const* argv, stvcc::ICompileSink& sink, const ServerEntry& server) {
    const std::string programText = argv != nullptr && argv[0] != nullptr ? argv[0] : "stvcc";
    if (!options.logPath.empty() && options.server) {
        return fail("--log is not supported with --server (the server compiles no program)");
    }
    if (options.diagnosticsFormatGiven && options.server) {
        return fail("--diagnostics-format is not supported with --server (the server returns diagnostics in its responses)");
    }
    stvcc::PathLedger ledger = buildPathLedger(options);
    if (refuseLogClash(options, ledger, sink)) {
        return 1;
    }
    if (options.logPath.empty()) {
        return flushStandardOutput(runStvcc(options, programText, nullptr, ledger, sink, server));
    }

    // A key given in the input's place never reaches the log; a file that is there is named as it is.
    std::error_code missing;
    const bool inputExists = fs::exists(options.input, missing);
    stvcc::RunLog log(inputExists ? options.input : stvcc::shownArgument(options.input),
                      std::string("stvcc ") + STVCC_VERSION);
    int status = 0;
    {
        stvcc::StreamTee tee(std::cerr);
        status = flushStandardOutput(runStvcc(options, programText, &log, ledger, sink, server));
        tee.stop();
        log.setDiagnostics(tee.captured());
    }
    if (!ledger.roleOf(options.logPath).empty()) {
        // The step that registered the clashing path has already said why.
        return status == 0 ? 1 : status;
    }
    const std::string error = stvcc::writeRunLog(options.logPath, log.render(status));
    if (!error.empty()) {
        std::cerr << "Error: " << error << "\n";
        return status == 0 ? 1 : status;
    }
    return status;
}

namespace {

// The one line of a run that ran out of memory, through standard error as every message goes (into
// the JSON transcript in that mode). What the run held is free again by now; should the stream still
// fail for want of memory, the line goes straight to the descriptor, which needs none.
void reportOutOfMemory(const char* activity) noexcept {
    const char* const parts[] = {"Error: out of memory while ", activity, "\n"};
    for (const char* part : parts) {
        std::cerr << part;
    }
    std::cerr.flush();
    if (std::cerr) {
        return;
    }
    std::cerr.clear();
    for (const char* part : parts) {
        for (std::size_t left = std::strlen(part); left > 0;) {
            const ssize_t written = ::write(STDERR_FILENO, part, left);
            if (written <= 0) {
                return;
            }
            part += written;
            left -= static_cast<std::size_t>(written);
        }
    }
}

int runWithTranscript(int argc, const char* const* argv, const ServerEntry& server) {
    stvcc::DiagnosticTranscript transcript;
    stvcc::DiagnosticCapture capture(std::cerr, transcript);
    Options options = parseArgs(argc, argv);
    // Progress lines go out as they are written, into a pipe too: an editor or a CI log shows the
    // run as it goes. The server flushes each answer itself.
    if (options.verbose && !options.server) {
        std::cout << std::unitbuf;
    }
    const bool json = options.diagnosticsFormat == DiagnosticsFormat::Json;
    // In JSON mode the step reports go into the transcript as diagnostics.
    stvcc::ConsoleSink sink(options.verbose, json ? &transcript : nullptr);
    if (!json) {
        // Text mode: what the option parser reported goes out as it is, before the run.
        capture.stop();
        std::cerr << transcript.text();
    }
    int status = 1;
    try {
        status = runMain(options, argv, sink, server);
    } catch (const std::bad_alloc& exhausted) {
        reportOutOfMemory(stvcc::activityOf(exhausted, "running stvcc"));
        status = 1;
    } catch (const std::exception& error) {
        std::cerr << "Error: " << error.what() << "\n";
        status = 1;
    }
    if (!json) {
        return status;
    }
    std::cout.flush();
    capture.stop();
    std::cerr << stvcc::renderDiagnosticsJson(transcript, status) << "\n";
    std::cerr.flush();
    return status;
}

}  // namespace

int stvccMain(int argc, const char* const* argv, const ServerEntry& server) {
    try {
        return runWithTranscript(argc, argv, server);
    } catch (const std::bad_alloc& exhausted) {
        // Out of memory before the run or while its report was written: the plain line, unwrapped.
        reportOutOfMemory(stvcc::activityOf(exhausted, "running stvcc"));
        return 1;
    }
}
