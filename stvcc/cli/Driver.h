#pragma once

#include <string>

#include "stvcc/cli/CompileSink.h"
#include "stvcc/cli/Options.h"
#include "stvcc/cli/PathLedger.h"
#include "stvcc/cli/RunLog.h"
#include "stvcc/container/ScriptKey.h"

// The path ledger and the run log around one run; the exit status. Step reports go to the sink.
int runMain(Options& options, const char* const* argv, stvcc::ICompileSink& sink);

// Selects the run mode in its fixed order and runs it; `log` is null without --log.
int runStvcc(Options& options, const std::string& programText, stvcc::RunLog* log, stvcc::PathLedger& ledger,
             stvcc::ICompileSink& sink);

// The compile of a program text or container on the compile road, then its artifacts written.
int runCompileCommand(Options& options, const stvcc::ScriptKeySelection& key, stvcc::RunLog* log,
                      stvcc::PathLedger& ledger, stvcc::ICompileSink& sink);

// The whole process: capture of standard error, option parsing, text or JSON reporting.
int stvccMain(int argc, const char* const* argv);
