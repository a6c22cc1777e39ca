// Declares the sync-stubs road of qorcc.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "qorcc/cli/RunContext.h"

namespace qorcc::cli {

// Reconciles the handler stubs of main.p with the project's endpoints (all, or those of `only`)
// and prints the new text of main.p with the change report. main.p itself is never written.
int runSyncStubs(const RunContext& context, const std::filesystem::path& projectDir,
                 const std::vector<std::string>& only);

}  // namespace qorcc::cli
