// Helpers for validation diagnostics: the diagnostic with its span, the current step span and its owner.
#pragma once

#include <cstdint>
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

// Makes a pass's current span a step's for as long as the scope lives, then puts the one before
// back. Where both lie in the same file (nearly always) only the positions move: the file name's
// shared count is touched by no step.
class StepSpanScope {
public:
    StepSpanScope(std::optional<Span>& current, const std::optional<Span>& next) : m_current(current) {
        if (current && next && current->file == next->file) {
            m_positions = positionsOf(*current);
            setPositions(*current, positionsOf(*next));
        } else {
            m_whole = true;
            m_hadSpan = current.has_value();
            if (current) m_saved = std::move(*current);
            current = next;
        }
    }
    ~StepSpanScope() {
        if (!m_whole) {
            setPositions(*m_current, m_positions);
        } else if (m_hadSpan) {
            m_current = std::move(m_saved);
        } else {
            m_current.reset();
        }
    }
    StepSpanScope(const StepSpanScope&) = delete;
    StepSpanScope& operator=(const StepSpanScope&) = delete;

private:
    struct Positions {
        std::uint64_t startByte, endByte;
        std::uint32_t startLine, startCol, endLine, endCol;
    };
    // Every member of a span but its file: a member added to Span must be added here.
    static_assert(sizeof(Span) == sizeof(FileName) + sizeof(Positions));
    static Positions positionsOf(const Span& span) {
        return {span.startByte, span.endByte, span.startLine, span.startCol, span.endLine, span.endCol};
    }
    static void setPositions(Span& span, const Positions& positions) {
        span.startByte = positions.startByte;
        span.endByte = positions.endByte;
        span.startLine = positions.startLine;
        span.startCol = positions.startCol;
        span.endLine = positions.endLine;
        span.endCol = positions.endCol;
    }

    std::optional<Span>& m_current;
    Span m_saved;
    Positions m_positions{};
    bool m_whole = false;
    bool m_hadSpan = false;
};

// Whose parameters a message is about: "block 'set'" or "trigger 'device_start'". Passes check
// every step's parameters; the text is made only when a message is.
struct ParamOwner {
    const char* kind;
    const std::string& name;

    std::string text() const { return std::string(kind) + " '" + name + "'"; }
    friend std::string operator+(std::string message, const ParamOwner& owner) { return message += owner.text(); }
};

}  // namespace stvcc::adapters::validators
