#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "qorcc/cli/RunContext.h"
#include "qorcc/ports/IFileSystem.h"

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

struct ScriptSources {
    std::string mainSource;
    std::string nativesInc;
};

// main.p, then the natives include, each whole and byte for byte; FileSystemError passes through.
ScriptSources readScriptSources(ports::IFileSystem& files, const std::filesystem::path& mainPath,
                                const std::filesystem::path& nativesPath);

}  // namespace qorcc::cli
