#pragma once

#include <string>

#include "stvcc/cli/Options.h"
#include "stvcc/cli/PathLedger.h"
#include "stvcc/cli/RunLog.h"
#include "stvcc/container/ScriptKey.h"

// The path ledger and the run log around one run; the exit status.
int runMain(Options& options, const char* const* argv);

// Selects the run mode in its fixed order and runs it; `log` is null without --log.
int runStvcc(Options& options, const std::string& programText, stvcc::RunLog* log, stvcc::PathLedger& ledger);

// The compile of a program text or container into the device image and its artifacts.
int runCompileRoad(Options& options, const stvcc::ScriptKeySelection& key, stvcc::RunLog* log,
                   stvcc::PathLedger& ledger);

// The whole process: capture of standard error, option parsing, text or JSON reporting.
int stvccMain(int argc, const char* const* argv);
