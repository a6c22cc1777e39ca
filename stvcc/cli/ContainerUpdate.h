// --to-tws: a container's script variables updated from script files and written back open.
#pragma once

#include "stvcc/cli/Options.h"
#include "stvcc/cli/road/CompileSink.h"
#include "stvcc/cli/road/PathLedger.h"
#include "stvcc/container/ScriptKey.h"

// --to-tws: the container's script variables take their sources from <name>.p files and the
// document is written back as open text JSON, all or nothing. Its progress lines, notes and errors
// go to the sink, the path it wrote to standard output. The exit status.
int runContainerUpdate(const Options& options, const stvcc::ScriptKeySelection& key, stvcc::PathLedger& ledger,
                       stvcc::ICompileSink& sink);
