// How diagnostics and goto fallbacks are written in the answers.
#pragma once

#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/json/JsonWriter.h"
#include "stvcc/twc/printer/VerifiedPrint.h"

namespace stvcc::server {

// The diagnostics of a request as the editor reads them: one object per diagnostic, in order, with
// its code as "E<number>", its spans, fixes, node references and JSON path; related spans are not
// sent.
void writeDiagnostics(json::JsonWriter& out, const Diagnostics& diagnostics);

// The chains verified printing wrote in goto form: page, chain, reason and detail, always all four.
void writeFallbacks(json::JsonWriter& out, const std::vector<twc::TwcFallback>& fallbacks);

}  // namespace stvcc::server
