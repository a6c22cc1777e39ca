// Finds the worker, the natives include and main.p, and reads the scan input of main.p.
#include "qorcc/cli/WorkerInputs.h"

#include "qorcc/cli/Discovery.h"
#include "qorcc/cli/OutputDocument.h"
#include "qorcc/ports/FileSystemError.h"

namespace qorcc::cli {

namespace fs = std::filesystem;

// Prepares a worker run in two steps: findWorkerInputs settles the three paths, and the readers
// turn two of them into scan input. Failures are printed where they are found, so a caller only
// has to return a status and must not print again.
WorkerInputs findWorkerInputs(const RunContext& context, const fs::path& projectDir, std::string_view nativesMessage) {
    const DiscoveryInputs discovery{context.executablePath, fs::current_path(), context.workerPathVariable,
                                    context.nativesIncPathVariable};
    WorkerInputs inputs;
    inputs.worker = findWorker(discovery);
    if (inputs.worker.empty() || !fs::exists(inputs.worker)) {
        inputs.failureStatus = failEarly(context.out, "CLI_WORKER_NOT_FOUND",
                                         "qorcc-pawn-worker not found \u2014 set QORCC_PAWN_WORKER_PATH or ship the "
                                         "worker next to the qorcc binary",
                                         3);
        return inputs;
    }
    inputs.natives = findNativesInc(projectDir, discovery);
    if (inputs.natives.empty() || !fs::exists(inputs.natives)) {
        inputs.failureStatus = failEarly(context.out, "CLI_NATIVES_NOT_FOUND", std::string(nativesMessage), 2);
        return inputs;
    }
    inputs.mainPath = projectDir / "main.p";
    // By now all three paths are set even if main.p is missing, so callers have to test
    // failureStatus and not whether a path is empty.
    if (!fs::exists(inputs.mainPath)) {
        inputs.failureStatus =
            failEarly(context.out, "CLI_MAIN_NOT_FOUND", "main.p not found at " + inputs.mainPath.string(), 2);
    }
    return inputs;
}

ports::PawnScanInput readScanInput(ports::IFileSystem& files, const fs::path& mainPath, const fs::path& nativesPath) {
    const std::vector<std::uint8_t> main = files.readBytes(mainPath);
    const std::vector<std::uint8_t> natives = files.readBytes(nativesPath);
    ports::PawnScanInput input;
    // Copied byte by byte with no decoding, so zero bytes, line endings and invalid UTF-8 reach
    // the caller unchanged.
    input.mainSource.assign(main.begin(), main.end());
    input.nativesInc.assign(natives.begin(), natives.end());
    return input;
}

std::optional<ports::PawnScanInput> readScanInputOrFail(std::ostream& out, ports::IFileSystem& files,
                                                        const WorkerInputs& inputs) {
    try {
        return readScanInput(files, inputs.mainPath, inputs.natives);
    } catch (const ports::FileSystemError& error) {
        // The status failEarly returns is dropped because an empty optional cannot carry it; the
        // caller returns 3 itself, as runSyncStubs does.
        failEarly(out, "CLI_READ_FAILED", std::string("failed to read source files: ") + error.what(), 3);
        return std::nullopt;
    }
}

}  // namespace qorcc::cli
