// The severity and source texts of diagnostics, their makers and the test for a severity in a list.
#include "qorcc/domain/Diagnostic.h"

#include <algorithm>
#include <utility>

namespace qorcc::domain {

// Gives diagnostics their printed words, builds the common kinds and searches a list for a
// severity. The public makers differ only in the source they pass to `made`, which fills the
// shared fields.
std::string_view severityText(Severity severity) {
    switch (severity) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    default: return "note";
    }
}

std::string_view sourceText(DiagnosticSource source) {
    switch (source) {
    case DiagnosticSource::Pawn: return "pawn";
    case DiagnosticSource::Project: return "project";
    // Cli, Build and Sync all end here, so their origin is not visible in the printed source.
    default: return "qorcc";
    }
}

namespace {

// Leaves sourceDetail, line, column and includeStack empty; a caller that knows the place sets
// them on the returned record.
Diagnostic made(Severity severity, DiagnosticSource source, std::string code, std::string message) {
    Diagnostic diagnostic;
    diagnostic.severity = severity;
    diagnostic.code = std::move(code);
    diagnostic.message = std::move(message);
    diagnostic.source = source;
    return diagnostic;
}

}  // namespace

Diagnostic projectDiagnostic(Severity severity, std::string code, std::string message) {
    return made(severity, DiagnosticSource::Project, std::move(code), std::move(message));
}

Diagnostic pawnDiagnostic(Severity severity, std::string code, std::string message) {
    return made(severity, DiagnosticSource::Pawn, std::move(code), std::move(message));
}

// Matches the exact severity, not "at least": a list with only errors gives false for Warning, and
// an empty list gives false for any severity.
bool hasSeverity(const std::vector<Diagnostic>& diagnostics, Severity severity) {
    return std::any_of(diagnostics.begin(), diagnostics.end(),
                       [severity](const Diagnostic& d) { return d.severity == severity; });
}

}  // namespace qorcc::domain
