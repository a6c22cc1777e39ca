// PawnCompileOptions: stack size, automatic stack, include paths, working folder and debug level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stvcc::adapters {

struct PawnCompileOptions {
    // Stack and heap of the first compilation, in cells.
    std::int32_t stackSize = 33;
    // Compile again with the stack the first compilation estimated.
    bool autoStack = true;
    // Searched after the working directory, in order.
    std::vector<std::string> includePaths;
    // The working directory; empty: a private one is made, and removed unless a compilation failed.
    std::string tempDir;
    // Passed to the compiler only from 2 on.
    std::int32_t debugLevel = 1;
};

}  // namespace stvcc::adapters
