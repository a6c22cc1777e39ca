// IBinaryEmitter: the port that turns a linear program into device image bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/Result.h"
#include "stvcc/linear/LinearProgram.h"

namespace stvcc::ports {

// Linear program to device image bytes; a program whose counts overflow the image's 16-bit
// fields comes back as error diagnostics.
class IBinaryEmitter {
public:
    virtual ~IBinaryEmitter() = default;
    virtual Result<std::vector<std::uint8_t>, Diagnostics> emit(const linear::LinearProgram& program) = 0;
};

}  // namespace stvcc::ports
