#pragma once

#include <optional>
#include <string>

#include "stvcc/Diagnostic.h"

namespace stvcc::adapters::validators {

// A Validation-category diagnostic carrying the span when there is one.
inline Diagnostic validationDiagnostic(Severity severity, DiagnosticCode code, std::string message,
                                       const std::optional<Span>& span) {
    Diagnostic diagnostic(severity, code, std::move(message), DiagnosticCategory::Validation);
    if (span) {
        diagnostic.spans.push_back(*span);
    }
    return diagnostic;
}

}  // namespace stvcc::adapters::validators
