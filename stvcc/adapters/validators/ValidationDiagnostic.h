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

// Whose parameters a message is about: "block 'set'" or "trigger 'device_start'". Passes check
// every step's parameters; the text is made only when a message is.
struct ParamOwner {
    const char* kind;
    const std::string& name;

    std::string text() const { return std::string(kind) + " '" + name + "'"; }
    friend std::string operator+(std::string message, const ParamOwner& owner) { return message += owner.text(); }
};

}  // namespace stvcc::adapters::validators
