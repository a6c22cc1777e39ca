#pragma once

#include <string>
#include <vector>

#include "stvcc/cli/Options.h"
#include "stvcc/cli/PathLedger.h"

// Path roles registered by the command line.
inline constexpr const char* ROLE_INPUT = "the input file of this run";
inline constexpr const char* ROLE_SCHEMA = "the file named by --schema";
inline constexpr const char* ROLE_LOCAL_CONST = "the file named by --local-const";
inline constexpr const char* ROLE_PAWN_NATIVES = "the file named by --pawn-natives";
inline constexpr const char* ROLE_SCRIPT_KEY_FILE = "the file named by --script-key-file";
inline constexpr const char* ROLE_CONVERSION_OUTPUT = "the conversion output of this run";
inline constexpr const char* ROLE_OUTPUT = "an output of this run";
inline constexpr const char* ROLE_FOUND_LOCAL_CONST = "the localConst.json this run found";
inline constexpr const char* ROLE_FOUND_PAWN_NATIVES = "the pawn_natives.json this run found";
inline constexpr const char* ROLE_IMPORT = "a file this run imports";
inline constexpr const char* ROLE_SCRIPT_INCLUDE = "a file this run's scripts include";
inline constexpr const char* ROLE_SCRIPT_DEPENDENCY = "a script declaration dependency";
inline constexpr const char* ROLE_INLINE_SCRIPT = "an inline script of this conversion";
inline constexpr const char* ROLE_SCRIPT_READ = "a script file this conversion reads";

std::string foldAsciiCase(std::string text);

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
