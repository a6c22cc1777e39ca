// Diagnostics as the command line prints them: a header line, then severity, message and spans.
#pragma once

#include <string>
#include <string_view>

#include "stvcc/Diagnostic.h"

namespace stvcc {

// The header line (none when empty), then per diagnostic "severity: message" and one
// "  --> file:line:col" line per span.
std::string renderDiagnosticsText(std::string_view header, const Diagnostics& diagnostics);

}  // namespace stvcc
