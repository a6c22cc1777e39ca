// The worker executable and the limits every run of it gets.
#pragma once

#include <cstdint>
#include <filesystem>

namespace qorcc::infrastructure {

// The worker executable and the limits every run of it gets.
struct PawnWorkerConfig {
    std::filesystem::path workerPath;
    std::int64_t wallTimeoutMs = 60000;
    std::int64_t idleTimeoutMs = 10000;
    std::uint64_t outputLimitBytes = 16777216;
};

}  // namespace qorcc::infrastructure
