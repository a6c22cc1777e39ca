// Finds the compiler worker and tw_natives.inc, and sets the worker's limits.
#include "qorcc/cli/Discovery.h"

namespace qorcc::cli {

namespace fs = std::filesystem;

namespace {

// Locates the worker and the natives include by trying places in a fixed order, with an empty path
// as the sign that nothing was found. The searches take the environment values and the
// executable's path from DiscoveryInputs, so the caller must fill those in first. makeWorkerConfig
// then joins the worker's path with its time and output limits.
constexpr const char* kWorkerName = "qorcc-pawn-worker";
constexpr const char* kNativesName = "tw_natives.inc";
constexpr int kUpwardFolders = 6;
constexpr std::int64_t kWorkerIdleTimeoutMs = 15000;
constexpr std::uint64_t kWorkerOutputLimitBytes = 16777216;

// Beside the executable, when there is one and the file is there.
fs::path besideExecutable(const DiscoveryInputs& inputs, const char* name) {
    if (inputs.executablePath.empty()) return {};
    const fs::path candidate = inputs.executablePath.parent_path() / name;
    return fs::exists(candidate) ? candidate : fs::path();
}

}  // namespace

fs::path findWorker(const DiscoveryInputs& inputs) {
    if (!inputs.workerPathVariable.empty()) return inputs.workerPathVariable;
    return besideExecutable(inputs, kWorkerName);
}

fs::path findNativesInc(const fs::path& projectDir, const DiscoveryInputs& inputs) {
    // A copy in the project wins even over the variable.
    if (const fs::path inProject = projectDir / kNativesName; fs::exists(inProject)) return inProject;
    if (!inputs.nativesIncPathVariable.empty()) return inputs.nativesIncPathVariable;
    if (fs::path beside = besideExecutable(inputs, kNativesName); !beside.empty()) return beside;
    fs::path folder = inputs.workingDirectory;
    // Level 0 is the working directory itself. From /a/b the loop visits /a/b, /a and /, then
    // breaks, because the root is its own parent.
    for (int level = 0; level < kUpwardFolders && !folder.empty(); ++level) {
        for (const fs::path& relative : {fs::path("resources") / kNativesName, fs::path("src/resources") / kNativesName}) {
            if (fs::exists(folder / relative)) return folder / relative;
        }
        const fs::path parent = folder.parent_path();
        if (parent.empty() || parent == folder) break;
        folder = parent;
    }
    return {};
}

infrastructure::PawnWorkerConfig makeWorkerConfig(const fs::path& workerPath, std::int64_t seconds) {
    infrastructure::PawnWorkerConfig config;
    config.workerPath = workerPath;
    // The caller gives seconds and the config holds milliseconds: 60 becomes 60000, beside a fixed
    // idle limit of 15000.
    config.wallTimeoutMs = seconds * 1000;
    config.idleTimeoutMs = kWorkerIdleTimeoutMs;
    config.outputLimitBytes = kWorkerOutputLimitBytes;
    return config;
}

}  // namespace qorcc::cli
