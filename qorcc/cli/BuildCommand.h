// Declares the build road of qorcc.
#pragma once

#include <filesystem>

#include "qorcc/cli/RunContext.h"

namespace qorcc::cli {

// Builds the project folder's artifact <stem>.bin through the compiler worker and prints the
// build document; `verbose` echoes every diagnostic to standard error as it arises.
int runBuild(const RunContext& context, const std::filesystem::path& projectDir, bool verbose);

}  // namespace qorcc::cli
