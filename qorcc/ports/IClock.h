// The clock port: monotonic milliseconds for durations and wall milliseconds since the epoch.
#pragma once

#include <cstdint>

namespace qorcc::ports {

// Time as the build reads it: monotonic milliseconds for durations, wall milliseconds since the epoch.
class IClock {
public:
    virtual ~IClock() = default;

    virtual std::int64_t nowMonotonicMs() const = 0;
    virtual std::int64_t nowWallEpochMs() const = 0;
};

}  // namespace qorcc::ports
