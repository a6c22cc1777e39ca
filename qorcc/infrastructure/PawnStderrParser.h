// The reader of the compiler's message lines, with its patterns and the lines it drops.
#pragma once

#include <cstdint>
#include <regex>
#include <vector>

#include "qorcc/domain/Diagnostic.h"

namespace qorcc::infrastructure {

struct ParsedStderr {
    std::vector<domain::Diagnostic> diagnostics;  // in line order
    std::uint32_t estimatedStackCells = 0;
    bool stackEstimated = false;  // an estimate line with a number that fits was seen
    bool recursion = false;
};

// Reads the compiler's message lines: errors, fatal errors and warnings with their numbers and
// line, the stack estimate, recursion notes; size-report lines are dropped, anything else is a note.
// The diagnostics are bounded as BoundedDiagnostics says; lines past the bound are still read for
// the estimate and the recursion flag.
ParsedStderr parsePawnStderr(const std::vector<std::uint8_t>& bytes);

namespace detail {

struct PawnDiagRule {
    const std::regex& (*pattern)();
    domain::Severity severity;
    const char* codePrefix;
};

const std::regex& reFatalErrorN();
const std::regex& reErrorN();
const std::regex& reWarningN();

// Tried in this order: a fatal message also holds the text of an error message.
inline constexpr PawnDiagRule kPawnDiagRules[] = {
    {reFatalErrorN, domain::Severity::Error, "PAWN_F"},
    {reErrorN, domain::Severity::Error, "PAWN_E"},
    {reWarningN, domain::Severity::Warning, "PAWN_W"},
};

inline constexpr const char* kSkipMarkers[] = {"Header size", "Code size", "Data size",
                                               "Stack/heap size", "Total requirements", "Warning.",
                                               "Warnings.", "Error.", "Errors."};

}  // namespace detail

}  // namespace qorcc::infrastructure
