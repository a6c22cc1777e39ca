// What the roads that run the worker need before they start, and the readers of the scan input.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "qorcc/cli/RunContext.h"
#include "qorcc/ports/IFileSystem.h"
#include "qorcc/ports/IPawnScanner.h"

namespace qorcc::cli {

// What the roads that run the compiler worker need before they start: the worker, the natives
// include and main.p, or the exit status of the first that is missing.
struct WorkerInputs {
    std::filesystem::path worker;
    std::filesystem::path natives;
    std::filesystem::path mainPath;
    int failureStatus = 0;  // 0 when all three were found
};

// Looks in this order and prints the early-failure document of the first that is missing:
// "CLI_WORKER_NOT_FOUND" (status 3), "CLI_NATIVES_NOT_FOUND" with the road's own message (2),
// "CLI_MAIN_NOT_FOUND" (2). A path that names nothing counts as missing.
WorkerInputs findWorkerInputs(const RunContext& context, const std::filesystem::path& projectDir,
                              std::string_view nativesMessage);

// A scan of main.p: the script and the natives include read whole, byte for byte (main.p first),
// no project.inc yet; FileSystemError passes through.
ports::PawnScanInput readScanInput(ports::IFileSystem& files, const std::filesystem::path& mainPath,
                                   const std::filesystem::path& nativesPath);

// The same, or the early-failure document "CLI_READ_FAILED" (status 3) when a file cannot be read.
std::optional<ports::PawnScanInput> readScanInputOrFail(std::ostream& out, ports::IFileSystem& files,
                                                        const WorkerInputs& inputs);

}  // namespace qorcc::cli
