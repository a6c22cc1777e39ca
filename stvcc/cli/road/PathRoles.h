// The roles a path has in a run, as the path ledger records them and refusals name them.
#pragma once

// Path roles registered by the command line and the compile road.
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

