// The artifacts a compile run writes: their kinds, paths and the output the run's mode names.
#pragma once

#include <string>
#include <vector>

#include "stvcc/cli/Options.h"

struct PlannedArtifact {
    EmitTarget kind = EmitTarget::LocalRaw;
    std::string path;

    bool operator==(const PlannedArtifact&) const = default;
};

// The input with its last extension replaced by ".bin".
std::string getOutputPath(const std::string& input);
// The output of the run's mode: -o, else the default of the mode; empty when there is none.
std::string effectiveOutputPath(const Options& options);
// The path without a final ".bin" (a path that is only ".bin" stays as it is).
std::string artifactStem(const std::string& path);
// The targets of the run: the emit list, or the device image alone.
std::vector<EmitTarget> emitTargets(const Options& options);
std::vector<PlannedArtifact> planArtifacts(const Options& options);
std::string deriveAlgorithmName(const Options& options, const std::string& programName);
