// Declares the reader of the JSON manifest the worker's extract pass writes.
#pragma once

#include <string_view>

#include "qorcc/ports/IPawnScanner.h"

namespace qorcc::infrastructure {

// Reads the JSON manifest the worker's extract pass writes on its standard output: the public and
// event functions, each with its parameter list located in `mainSource`, the EmitEvent and
// Subscribe calls, and the worker's own diagnostics. A missing key takes its default and a list
// that is not an array is ignored. The diagnostics are the "PAWN_SPAN_NOT_FOUND" notes, then the
// manifest's. Text that is not a JSON object, or a value of the wrong type, throws
// PawnCompilerError "PAWN_PROTOCOL: ..." and nothing read so far is kept.
ports::PawnScanResult readExtractManifest(std::string_view manifest, std::string_view mainSource);

}  // namespace qorcc::infrastructure
