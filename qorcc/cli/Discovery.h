// Declares where qorcc looks for the compiler worker and tw_natives.inc, and the worker's limits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "qorcc/infrastructure/PawnWorkerConfig.h"

namespace qorcc::cli {

struct DiscoveryInputs {
    std::filesystem::path executablePath;  // resolved by the system; empty when unknown
    std::filesystem::path workingDirectory;
    std::string workerPathVariable;
    std::string nativesIncPathVariable;
};

// The compiler worker: QORCC_PAWN_WORKER_PATH when set (unchecked), else "qorcc-pawn-worker"
// beside the executable when it exists, else empty. It is never looked for in the working
// directory or a project: a program placed there must not be run.
std::filesystem::path findWorker(const DiscoveryInputs& inputs);

// tw_natives.inc: in the project folder, QORCC_NATIVES_INC_PATH (unchecked), beside the executable,
// then resources/ or src/resources/ of the working directory and up to five of its ancestors.
std::filesystem::path findNativesInc(const std::filesystem::path& projectDir, const DiscoveryInputs& inputs);

infrastructure::PawnWorkerConfig makeWorkerConfig(const std::filesystem::path& workerPath, std::int64_t seconds);

}  // namespace qorcc::cli
