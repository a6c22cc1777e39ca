// The stvcc command line parsed into options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stvcc/cfg/structure/FlowTrace.h"

// The parsed command line of stvcc. Parsing never stops early: every bad argument is reported on
// standard error and recorded in argError, and the driver turns that into the usage and status 1.

enum class DiagnosticsFormat : std::int32_t { Text = 0, Json = 1 };

// Artifact kinds in the order they are planned and written.
enum class EmitTarget : std::uint8_t { LocalRaw = 0, ServerRaw = 1, ServerEnc = 2 };

const char* emitTargetName(EmitTarget target);

struct Options {
    std::string input;
    std::string output;
    std::string schemaPath;
    std::string localConstPath;
    std::string pawnNativesPath;
    std::string scriptKeyHex;
    std::string scriptKeyFile;
    std::string algorithmName;
    std::string logPath;
    DiagnosticsFormat diagnosticsFormat = DiagnosticsFormat::Text;
    bool diagnosticsFormatGiven = false;
    // Sorted ascending, without repeats; empty stands for the device image alone.
    std::vector<EmitTarget> emit;
    bool emitAll = false;
    bool deterministicFill = false;
    bool verbose = false;
    std::int32_t verbosity = 0;
    bool showHelp = false;
    bool argError = false;
    bool showVersion = false;
    bool server = false;
    bool useBuiltinSchema = true;
    bool toTwc = false;
    bool toTws = false;
    std::string scriptsFrom;
    bool plaintext = false;
    bool ignoreTypeErrors = false;
    bool pawnDebug = false;
    std::vector<std::string> pawnIncludeDirs;
    // Filled by the driver at the start of a run, never by parsing.
    std::string executableDir;

    bool emits(EmitTarget target) const;
};

Options parseArgs(int argc, const char* const* argv);

// Adds the targets of a comma-separated list; false when any element was rejected (the accepted
// ones are still added).
bool parseEmitList(const std::string& list, Options& options);

void applyDiagnosticsFormat(Options& options, const std::string& value);

// Where the flow analyses trace: standard error from -vv on; plain -v keeps to the progress lines.
// In a JSON-mode run the lines become the document's info entries.
stvcc::cfg::FlowTrace flowTraceOf(const Options& options);
