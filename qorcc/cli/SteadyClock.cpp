// Reads the steady clock for durations and the system clock for wall time, in milliseconds.
#include "qorcc/cli/SteadyClock.h"

#include <chrono>

namespace qorcc::cli {

std::int64_t SteadyClock::nowMonotonicMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t SteadyClock::nowWallEpochMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace qorcc::cli
