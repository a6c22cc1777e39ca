// The input handling modes and the factory thresholds offered for one input.
#pragma once

#include <array>
#include <cstdint>

namespace kestrin {

// How the device firmware is asked to treat an input; the defaults differ for modes 1 and 2.
enum class HandleMode : std::int32_t {
    Other = 0,
    Discrete = 1,
    Analog = 2,
};

// Factory settings offered for one input: four thresholds in the input's own unit
// (millivolts or microamperes) and a field the device reserves, always 0.
struct InputDefaults {
    std::array<std::int32_t, 4> values{};
    std::int64_t reserved = 0;

    bool operator==(const InputDefaults&) const = default;
};

}  // namespace kestrin
