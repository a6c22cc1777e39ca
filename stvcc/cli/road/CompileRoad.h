// The one road of a compile, from schema and input to device image, for every caller.
#pragma once

#include <string>

#include "stvcc/cli/road/CompileOutcome.h"
#include "stvcc/cli/road/CompileRequest.h"
#include "stvcc/cli/road/CompileSink.h"
#include "stvcc/schema/Schema.h"

namespace stvcc {

// The one road of a compile: schema and local constants, the program read from text or a
// container, the AST passes, the configuration section, pruning, the graph with its three checks,
// the scripts, the linearizer and the device image. It prints nothing and writes no file: its
// progress lines and step reports go to the sink as it runs, the files it reads to the request's
// observer, and the outcome says what it did. An exception inside a step becomes an "Error: "
// message and a failed outcome, except memory that runs out: that is no fault of the program, and
// goes on to the caller as stvcc::OutOfMemory naming the step.
CompileOutcome runCompileRoad(const CompileRequest& request, ICompileSink& sink);

// Program text to device image in process, against a loaded schema, nothing shown: the same road.
CompileOutcome compileProgramText(const std::string& text, const schema::Schema& schema,
                                  const std::string& fileName = "");

}  // namespace stvcc
