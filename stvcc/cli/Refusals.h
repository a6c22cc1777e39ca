// The command line's refusals: conflicting modes and outputs that would overwrite a file the run uses.
#pragma once

#include <string>
#include <vector>

#include "stvcc/cli/Options.h"
#include "stvcc/cli/road/CompileSink.h"
#include "stvcc/cli/road/PathLedger.h"
#include "stvcc/cli/road/PathRoles.h"

// Every path the command line names, and the outputs the run will write.
stvcc::PathLedger buildPathLedger(const Options& options);

std::string conversionModeName(const Options& options);

// Each reports its message to the sink and returns true when it refuses.
bool refuseConflictingModes(const Options& options, stvcc::ICompileSink& sink);
bool refuseLogClash(const Options& options, const stvcc::PathLedger& ledger, stvcc::ICompileSink& sink);
// A compile's artifact that names a file the run reads (its input, a configuration file, an
// import): writing it would destroy the very file the image was made from.
bool refuseArtifactClash(const Options& options, const stvcc::PathLedger& ledger, stvcc::ICompileSink& sink);
bool refuseOutputClash(const std::string& output, const stvcc::PathLedger& ledger, stvcc::ICompileSink& sink);
bool refuseTargetClash(const std::string& output, const std::vector<std::string>& scriptPaths,
                       const stvcc::PathLedger& ledger, stvcc::ICompileSink& sink);
