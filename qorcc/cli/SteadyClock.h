// The clock port over the standard library's steady and system clocks.
#pragma once

#include "qorcc/ports/IClock.h"

namespace qorcc::cli {

class SteadyClock : public ports::IClock {
public:
    std::int64_t nowMonotonicMs() const override;
    std::int64_t nowWallEpochMs() const override;
};

}  // namespace qorcc::cli
