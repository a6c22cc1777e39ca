#pragma once

#include <nlohmann/json.hpp>

#include "stvcc/Diagnostic.h"
#include "stvcc/twc/printer/VerifiedPrint.h"

namespace stvcc::server {

// The diagnostics of a request as the editor reads them: one object per diagnostic, in order, with
// its code as "E<number>", its spans, fixes, node references and JSON path; related spans are not
// sent.
nlohmann::json diagnosticsToJson(const Diagnostics& diagnostics);

// One span: its file when named, lines and columns always, byte offsets when either is set.
nlohmann::json spanToJson(const Span& span);

// The chains verified printing wrote in goto form: page, chain, reason and detail, always all four.
nlohmann::json fallbacksToJson(const std::vector<twc::TwcFallback>& fallbacks);

}  // namespace stvcc::server
