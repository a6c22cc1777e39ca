// --to-twc: a container's program printed as proven program text, with its inline scripts beside it.
#pragma once

#include "stvcc/cli/Options.h"
#include "stvcc/cli/road/CompileSink.h"
#include "stvcc/cli/road/PathLedger.h"
#include "stvcc/container/ScriptKey.h"

// --to-twc: the container's program printed as proven program text, every inline script written
// as <name>.p beside it, all or nothing. The exit status.
int runContainerToTwc(const Options& options, const stvcc::ScriptKeySelection& key, stvcc::PathLedger& ledger,
                      stvcc::ICompileSink& sink);
