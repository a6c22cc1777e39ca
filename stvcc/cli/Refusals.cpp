// The command line's refusals and the path ledger of a run's named files and outputs.
#include "stvcc/cli/Refusals.h"

#include <filesystem>

#include "stvcc/cli/ArtifactPlan.h"
#include "stvcc/cli/road/InputPath.h"

namespace fs = std::filesystem;

namespace {

// No roles, or only the expected one, pass; otherwise the other role is named.
bool refuseTarget(const std::string& path, const std::string& expectedRole, const std::string& label,
                  const stvcc::PathLedger& ledger, stvcc::ICompileSink& sink) {
    // A path may hold several roles at once, so the whole list is needed here. A path without a
    // role, or with the caller's own role once, is free to be written.
    const std::vector<std::string> roles = ledger.rolesOf(path);
    if (roles.empty() || (roles.size() == 1 && roles.front() == expectedRole)) {
        return false;
    }
    // Reaching this line with the expected role in front means the list has at least two entries,
    // so roles[1] exists. A list of expected role then input names the input. A list holding the
    // expected role twice names that role with "also", because another writer claimed the same
    // path.
    const std::string& reported = roles.front() == expectedRole ? roles[1] : roles.front();
    sink.message("Error: " + label + " is " + (reported == expectedRole ? "also " : "") + reported +
                 "; it would be overwritten");
    return true;
}

}  // namespace

// The log path is deliberately left out of the ledger: refuseLogClash looks it up here, and a
// reserved log would clash with itself.
stvcc::PathLedger buildPathLedger(const Options& options) {
    stvcc::PathLedger ledger;
    ledger.reserve(options.input, ROLE_INPUT);
    ledger.reserve(options.schemaPath, ROLE_SCHEMA);
    ledger.reserve(options.localConstPath, ROLE_LOCAL_CONST);
    ledger.reserve(options.pawnNativesPath, ROLE_PAWN_NATIVES);
    ledger.reserve(options.scriptKeyFile, ROLE_SCRIPT_KEY_FILE);
    // A conversion has a single main output under its own role, while a compile reserves each
    // planned artifact as ROLE_OUTPUT. The refusals below rely on that difference to recognise a
    // run's own outputs.
    if (options.toTwc || options.toTws) {
        ledger.reserve(effectiveOutputPath(options), ROLE_CONVERSION_OUTPUT);
    } else {
        for (const PlannedArtifact& artifact : planArtifacts(options)) {
            ledger.reserve(artifact.path, ROLE_OUTPUT);
        }
    }
    return ledger;
}

// Empty stands for a plain compile. With both flags set the first test wins, so
// refuseConflictingModes has to rule that case out.
std::string conversionModeName(const Options& options) {
    if (options.toTwc) {
        return "--to-twc";
    }
    if (options.toTws) {
        return "--to-tws";
    }
    return {};
}

bool refuseConflictingModes(const Options& options, stvcc::ICompileSink& sink) {
    if (options.toTwc && options.toTws) {
        sink.message("Error: --to-twc and --to-tws are different conversions of the same input; name one of them");
        return true;
    }
    return false;
}

bool refuseLogClash(const Options& options, const stvcc::PathLedger& ledger, stvcc::ICompileSink& sink) {
    if (options.logPath.empty()) {
        return false;
    }
    const std::string role = ledger.roleOf(options.logPath);
    if (role.empty()) {
        return false;
    }
    sink.message("Error: --log " + options.logPath + " is " + role + "; it would be overwritten");
    return true;
}

bool refuseArtifactClash(const Options& options, const stvcc::PathLedger& ledger, stvcc::ICompileSink& sink) {
    for (const PlannedArtifact& artifact : planArtifacts(options)) {
        // planArtifacts gets the same options as in buildPathLedger, so an artifact normally finds
        // its own ROLE_OUTPUT here; only a different role is a clash.
        for (const std::string& role : ledger.rolesOf(artifact.path)) {
            if (role != ROLE_OUTPUT) {
                sink.message("Error: output " + artifact.path + " is " + role + "; it would be overwritten");
                return true;
            }
        }
    }
    return false;
}

bool refuseOutputClash(const std::string& output, const stvcc::PathLedger& ledger, stvcc::ICompileSink& sink) {
    for (const std::string& role : ledger.rolesOf(output)) {
        // The input role passes here, whereas refuseTargetClash refuses an output that is also the
        // input.
        if (role != ROLE_CONVERSION_OUTPUT && role != ROLE_INPUT) {
            sink.message("Error: -o " + output + " is " + role + "; it would be overwritten");
            return true;
        }
    }
    return false;
}

bool refuseTargetClash(const std::string& output, const std::vector<std::string>& scriptPaths,
                       const stvcc::PathLedger& ledger, stvcc::ICompileSink& sink) {
    // The output goes first, so the pair loop compares it with each script as well as the scripts
    // with one another.
    std::vector<std::string> targets{output};
    targets.insert(targets.end(), scriptPaths.begin(), scriptPaths.end());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const std::string nameI = fs::path(targets[i]).filename().string();
        for (std::size_t j = i + 1; j < targets.size(); ++j) {
            const std::string nameJ = fs::path(targets[j]).filename().string();
            // Only file names are compared, not directories: a/Main.x and b/main.x are refused.
            // Identical names pass this test and are left to the role checks below.
            if (nameI != nameJ && foldAsciiCase(nameI) == foldAsciiCase(nameJ)) {
                sink.message("Error: output files " + targets[i] + " and " + targets[j] +
                             " differ only in letter case");
                return true;
            }
        }
    }
    if (refuseTarget(output, ROLE_CONVERSION_OUTPUT, "-o " + output, ledger, sink)) {
        return true;
    }
    for (const std::string& script : scriptPaths) {
        if (refuseTarget(script, ROLE_INLINE_SCRIPT, "script file " + script, ledger, sink)) {
            return true;
        }
    }
    return false;
}
