// The texts of diagnostic severities and categories, and whether a list holds errors.
#include "stvcc/Diagnostic.h"

#include <algorithm>

namespace stvcc {

// Maps severities and categories to fixed texts and tells whether a list holds an error. The texts
// are string literals, so callers never free them.
const char* severityText(Severity severity) {
    switch (severity) {
        case Severity::Error: return "error";
        case Severity::Warning: return "warning";
        case Severity::Info: return "info";
        case Severity::Hint: return "hint";
    }
    // Reached only by a number cast to Severity that matches no enumerator.
    return "error";
}

const char* categoryText(DiagnosticCategory category) {
    switch (category) {
        case DiagnosticCategory::Syntax: return "Syntax";
        case DiagnosticCategory::Validation: return "Validation";
        case DiagnosticCategory::Schema: return "Schema";
        case DiagnosticCategory::Pawn: return "Pawn";
        case DiagnosticCategory::Editor: return "Editor";
    }
    return "Editor";
}

// Warnings, infos and hints do not count, and an empty list gives false.
bool hasErrors(const Diagnostics& diagnostics) {
    return std::any_of(diagnostics.begin(), diagnostics.end(),
                       [](const Diagnostic& d) { return d.severity == Severity::Error; });
}

}  // namespace stvcc
