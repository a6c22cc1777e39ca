/*
 * Finds the local-constant catalogue for a run and loads it into the schema. The resolver picks
 * the path, the ledger learns it and the log clash check runs, all before the file is opened here.
 * A catalogue named on the command line must load or the run ends; a discovered one is first
 * probed for usability, and its problems become warnings.
 */
#include "stvcc/cli/LocalConsts.h"

#include <filesystem>
#include <iostream>

#include <nlohmann/json.hpp>

#include "stvcc/cli/ConfigResolver.h"
#include "stvcc/cli/FileIo.h"
#include "stvcc/cli/Refusals.h"
#include "stvcc/cli/Reporting.h"

namespace {

using stvcc::adapters::config::ConfigResolver;
using stvcc::adapters::config::ConfigResolverOptions;

// A discovered catalogue that exists but cannot be used is skipped, but never silently: the user
// may believe its constants are in force.
bool warnIfUnusable(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        // A path that does not exist is no reason to warn.
        return false;
    }
    std::string text;
    try {
        text = readFile(path);
    } catch (const std::exception&) {
        std::cerr << "warning: the localConst.json this run found, " << path
                  << ", cannot be read; its local constants are ignored\n";
        return true;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // test catches.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        std::cerr << "warning: the localConst.json this run found, " << path
                  << ", is not valid JSON; its local constants are ignored\n";
        return true;
    }
    // The order matters: operator[] on a const document needs an object that has the key.
    if (!document.is_object() || !document.contains("localConst") || !document["localConst"].is_object()) {
        std::cerr << "warning: the localConst.json this run found, " << path
                  << ", has no \"localConst\" object; its local constants are ignored\n";
        return true;
    }
    return false;
}

}  // namespace

bool applyLocalConsts(const stvcc::adapters::SchemaLoader& loader, stvcc::schema::Schema& schema,
                      const Options& options, const std::string& schemaPath, stvcc::PathLedger& ledger) {
    const ConfigResolver resolver(ConfigResolverOptions{options.executableDir, schemaPath, options.localConstPath, ""});
    const auto resolved = resolver.resolveLocalConst();
    if (!resolved.isOk()) {
        std::cerr << "Error: " << resolved.error() << "\n";
        return false;
    }
    const auto& file = resolved.value();
    // An empty path means no catalogue applies, which counts as success.
    if (file.path.empty()) {
        return true;
    }
    // Reserving must come before the clash check, which works from the ledger; the role records
    // whether the user named the file or discovery found it.
    ledger.reserve(file.path, file.explicitlyNamed ? ROLE_LOCAL_CONST : ROLE_FOUND_LOCAL_CONST);
    if (refuseLogClash(options, ledger)) {
        return false;
    }
    if (file.explicitlyNamed) {
        const auto applied = loader.loadLocalConstsChecked(file.path, schema);
        if (!applied.isOk()) {
            std::cerr << "Error: --local-const: " << file.path << ": " << applied.error() << "\n";
            return false;
        }
        if (options.verbose) {
            std::cout << "  LocalConst: " << file.path << " (" << applied.value() << " constants)\n";
        }
        return true;
    }
    // The loader runs only when the probe gave no warning, so one fault is not reported twice.
    if (!warnIfUnusable(file.path)) {
        const stvcc::Diagnostics skipped = loader.loadLocalConsts(file.path, schema);
        if (!skipped.empty()) {
            reportDiagnostics("", skipped);
        }
    }
    if (options.verbose) {
        std::cout << "  LocalConst: " << file.path << "\n";
    }
    return true;
}
