// Where the tests find the shipped examples: the source tree's examples/, or the folder named by
// STV_EXAMPLES_DIR, so that the README's test can run them again on the copy its quick start used.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace e2e {

inline std::filesystem::path examplesDir() {
    const char* chosen = std::getenv("STV_EXAMPLES_DIR");
    if (chosen != nullptr && *chosen != '\0') return chosen;
    return std::filesystem::path(STV_SOURCE_DIR) / "examples";
}

}  // namespace e2e
