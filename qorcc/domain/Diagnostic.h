// The diagnostic record of the project tool: severity, source, code, message and where it arose.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorcc::domain {

enum class Severity : std::uint32_t {
    Error = 0,
    Warning = 1,
    Note = 2,
};

// Which part of the tool reported; every value but Pawn and Project prints "qorcc".
enum class DiagnosticSource : std::uint32_t {
    Pawn = 0,
    Cli = 1,
    Build = 2,
    Sync = 3,
    Project = 4,
};

struct Diagnostic {
    Severity severity = Severity::Error;
    std::string code;
    std::string message;
    DiagnosticSource source = DiagnosticSource::Project;
    std::string sourceDetail;
    std::optional<std::int32_t> line;
    std::optional<std::int32_t> column;
    std::vector<std::string> includeStack;

    bool operator==(const Diagnostic&) const = default;
};

// "error", "warning", "note"; any other value "note".
std::string_view severityText(Severity severity);

// "pawn", "project"; any other value "qorcc".
std::string_view sourceText(DiagnosticSource source);

// A finding about the project description itself (loading and validation).
Diagnostic projectDiagnostic(Severity severity, std::string code, std::string message);

// A finding about the script, from the compiler worker or from what it reported.
Diagnostic pawnDiagnostic(Severity severity, std::string code, std::string message);

bool hasSeverity(const std::vector<Diagnostic>& diagnostics, Severity severity);

}  // namespace qorcc::domain
