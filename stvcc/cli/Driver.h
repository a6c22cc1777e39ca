// The stvcc process: run modes in their fixed order, the path ledger and run log around a run.
#pragma once

#include <functional>
#include <string>

#include "stvcc/cli/Options.h"
#include "stvcc/cli/RunLog.h"
#include "stvcc/cli/road/CompileSink.h"
#include "stvcc/cli/road/PathLedger.h"
#include "stvcc/container/ScriptKey.h"

// What a --server run takes from the command line: the script-key options, proven to resolve
// (the server resolves them again for every container), and the local-constant catalogue named by
// --local-const, resolved, or empty.
struct ServerLaunch {
    stvcc::ScriptKeyOptions keyOptions;
    std::string localConstPath;
    // Where the flow analyses of the graph and print methods trace (-vv, -vvv).
    stvcc::cfg::FlowTrace trace;
};

// Serves the editor until its input ends; returns the exit status. The executable hands in the
// JSON-RPC server; without one, --server is refused.
using ServerEntry = std::function<int(const ServerLaunch&)>;

// The path ledger and the run log around one run; the exit status. Step reports go to the sink.
int runMain(Options& options, const char* const* argv, stvcc::ICompileSink& sink, const ServerEntry& server = {});

// Selects the run mode in its fixed order and runs it; `log` is null without --log.
int runStvcc(Options& options, const std::string& programText, stvcc::RunLog* log, stvcc::PathLedger& ledger,
             stvcc::ICompileSink& sink, const ServerEntry& server = {});

// The compile of a program text or container on the compile road, then its artifacts written.
int runCompileCommand(Options& options, const stvcc::ScriptKeySelection& key, stvcc::RunLog* log,
                      stvcc::PathLedger& ledger, stvcc::ICompileSink& sink);

// The whole process: capture of standard error, option parsing, text or JSON reporting.
int stvccMain(int argc, const char* const* argv, const ServerEntry& server = {});
