// IPawnCompiler: the port that compiles one prepared script text into a script image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stvcc/Result.h"

namespace stvcc::ports {

// Turns one prepared script text into a script image, or says why it could not.
class IPawnCompiler {
public:
    virtual ~IPawnCompiler() = default;
    virtual Result<std::vector<std::uint8_t>, std::string> compile(const std::string& source) = 0;
};

}  // namespace stvcc::ports
