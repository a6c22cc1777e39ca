// What one run takes from its process, read once at the start and handed to the roads.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace qorcc::cli {

// What one run takes from its process, read once at the start and handed to the roads.
struct RunContext {
    std::ostream& out;
    std::ostream& err;
    // The running executable as the system resolves it (not argv[0]); empty when unknown.
    std::filesystem::path executablePath;
    std::string workerPathVariable;      // QORCC_PAWN_WORKER_PATH; empty when unset
    std::string nativesIncPathVariable;  // QORCC_NATIVES_INC_PATH; empty when unset
};

}  // namespace qorcc::cli
