// Planning a compile run's artifacts from its options: default names beside the input, -o, --emit.
#include "stvcc/cli/ArtifactPlan.h"

#include <filesystem>

namespace fs = std::filesystem;

// The dot and what follows it go, so "prog.v2.twc" gives "prog.v2.bin"; a path with no dot just
// gets ".bin" added at its end.
std::string getOutputPath(const std::string& input) {
    const auto dot = input.rfind('.');
    return (dot == std::string::npos ? input : input.substr(0, dot)) + ".bin";
}

std::string effectiveOutputPath(const Options& options) {
    if (!options.output.empty()) {
        return options.output;
    }
    if (options.input.empty()) {
        return {};
    }
    // The text lands beside the container: "work/prog.tws" gives "work/prog.twc".
    if (options.toTwc) {
        const fs::path input(options.input);
        return (input.parent_path() / input.stem()).string() + ".twc";
    }
    // There is no default here, since a name derived from the container would be the container
    // itself; the update command turns the empty result into a request for -o.
    if (options.toTws) {
        return {};
    }
    return getOutputPath(options.input);
}

std::string artifactStem(const std::string& path) {
    // The length test comes first because size() is unsigned: on a path shorter than four
    // characters the subtraction would wrap round.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".bin") == 0) {
        return path.substr(0, path.size() - 4);
    }
    return path;
}

std::vector<EmitTarget> emitTargets(const Options& options) {
    if (options.emit.empty()) {
        return {EmitTarget::LocalRaw};
    }
    return options.emit;
}

std::vector<PlannedArtifact> planArtifacts(const Options& options) {
    const std::string out = effectiveOutputPath(options);
    if (out.empty()) {
        return {};
    }
    const std::vector<EmitTarget> targets = emitTargets(options);
    std::vector<PlannedArtifact> plan;
    // With several targets the suffixes keep the files apart: "out/prog.bin" becomes
    // "out/prog.lcl.raw.bin" and "out/prog.srv.enc.bin". The order of the plan is that of this
    // table, not of the emit list.
    if (targets.size() >= 2) {
        const std::string stem = artifactStem(out);
        for (const auto& [kind, suffix] : {std::pair{EmitTarget::LocalRaw, ".lcl.raw.bin"},
                                           std::pair{EmitTarget::ServerRaw, ".srv.raw.bin"},
                                           std::pair{EmitTarget::ServerEnc, ".srv.enc.bin"}}) {
            if (options.emits(kind)) {
                plan.push_back({kind, stem + suffix});
            }
        }
    } else {
        plan.push_back({targets.front(), out});
    }
    // The encrypted image goes to the plain output name as well, on top of what was planned above.
    if (options.emitAll) {
        plan.push_back({EmitTarget::ServerEnc, out});
    }
    return plan;
}

std::string deriveAlgorithmName(const Options& options, const std::string& programName) {
    if (!options.algorithmName.empty()) {
        return options.algorithmName;
    }
    if (!programName.empty()) {
        return programName;
    }
    return fs::path(options.input).stem().string();
}
