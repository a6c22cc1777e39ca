// Declares the generate road of qorcc.
#pragma once

#include <filesystem>

#include "qorcc/cli/RunContext.h"

namespace qorcc::cli {

// Loads and validates the project and writes its project.inc, without compiling.
int runGenerate(const RunContext& context, const std::filesystem::path& projectDir);

}  // namespace qorcc::cli
