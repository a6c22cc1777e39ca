// Sets up the extract pass of main.p over the discovered worker as a real process.
#include "qorcc/cli/MainScanner.h"

#include <cstdint>

#include "qorcc/cli/Discovery.h"

namespace qorcc::cli {

namespace {

constexpr std::int64_t kScanWorkerSeconds = 30;

}  // namespace

MainScanner::MainScanner(const std::filesystem::path& worker)
    : scanner_(spawner_, makeWorkerConfig(worker, kScanWorkerSeconds)) {}

}  // namespace qorcc::cli
