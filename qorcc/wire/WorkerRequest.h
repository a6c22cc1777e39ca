// The compiler worker's request record, its format constants and its encoder.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The request record the compiler worker reads on its standard input: a fixed head, the defines
// and the source name, then the three source files, every length a little-endian 32-bit count.
namespace qorcc::wire {

inline constexpr std::array<std::uint8_t, 4> kMagic = {'Q', 'P', 'C', 'W'};
inline constexpr std::uint8_t kFormatVersion = 1;

enum class WorkerRequestKind : std::uint8_t {
    StackEstimate = 0,
    Emit = 1,
    Extract = 2,
};

struct WorkerRequest {
    WorkerRequestKind kind = WorkerRequestKind::StackEstimate;
    std::uint32_t finalStackCells = 0;
    std::vector<std::string> defines;  // NAME or NAME=VALUE
    std::string sourceName;
    std::vector<std::uint8_t> mainSource;
    std::vector<std::uint8_t> projectInc;
    std::vector<std::uint8_t> nativesInc;
};

std::vector<std::uint8_t> encode(const WorkerRequest& request);

namespace detail {

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value);

}  // namespace detail

}  // namespace qorcc::wire
