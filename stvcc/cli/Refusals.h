// The command line's refusals: conflicting modes and outputs that would overwrite a file the run uses.
#pragma once

#include <string>
#include <vector>

#include "stvcc/cli/Options.h"
#include "stvcc/cli/road/PathLedger.h"
#include "stvcc/cli/road/PathRoles.h"

// Every path the command line names, and the outputs the run will write.
stvcc::PathLedger buildPathLedger(const Options& options);

std::string conversionModeName(const Options& options);

// Each prints its message on standard error and returns true when it refuses.
bool refuseConflictingModes(const Options& options);
bool refuseLogClash(const Options& options, const stvcc::PathLedger& ledger);
// A compile's artifact that names a file the run reads (its input, a configuration file, an
// import): writing it would destroy the very file the image was made from.
bool refuseArtifactClash(const Options& options, const stvcc::PathLedger& ledger);
bool refuseOutputClash(const std::string& output, const stvcc::PathLedger& ledger);
bool refuseTargetClash(const std::string& output, const std::vector<std::string>& scriptPaths,
                       const stvcc::PathLedger& ledger);
