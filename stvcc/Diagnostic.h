// Diagnostics: source spans, severities, categories, codes and the Diagnostic record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stvcc/FileName.h"

namespace stvcc {

// A range of source text; member names double as the JSON keys of rendered spans.
struct Span {
    FileName file;
    std::uint64_t startByte = 0;
    std::uint64_t endByte = 0;
    // A start line of 0 means the span has no position.
    std::uint32_t startLine = 0;
    std::uint32_t startCol = 0;
    std::uint32_t endLine = 0;
    std::uint32_t endCol = 0;

    bool operator==(const Span&) const = default;
};

enum class Severity : std::int32_t { Error = 0, Warning = 1, Info = 2, Hint = 3 };

// Each has a name the editor shows (categoryText); a finding of the lowering or the loop analysis
// that reaches the editor is an Editor one.
enum class DiagnosticCategory : std::int32_t {
    Syntax = 0,
    Validation = 1,
    Schema = 2,
    Pawn = 3,
    Editor = 4,
};

// Codes are chosen by each producer; the same number may mean different things elsewhere.
enum class DiagnosticCode : std::int32_t {};

constexpr DiagnosticCode diagCode(std::int32_t number) { return static_cast<DiagnosticCode>(number); }
constexpr std::int32_t codeNumber(DiagnosticCode code) { return static_cast<std::int32_t>(code); }

const char* severityText(Severity severity);
const char* categoryText(DiagnosticCategory category);

struct RelatedSpan {
    std::string label;
    Span span;
};

struct QuickFix {
    std::string description;
    std::string replacement;
};

struct NodeRef {
    std::string id;
    std::string kind;
};

struct Diagnostic {
    Severity severity = Severity::Error;
    DiagnosticCode code{};
    std::string message;
    DiagnosticCategory category = DiagnosticCategory::Syntax;
    std::vector<Span> spans;
    std::vector<RelatedSpan> related;
    std::vector<QuickFix> fixes;
    std::vector<NodeRef> nodeIds;
    std::string path;

    Diagnostic() = default;
    Diagnostic(Severity severity, DiagnosticCode code, std::string message, DiagnosticCategory category)
        : severity(severity), code(code), message(std::move(message)), category(category) {}
    Diagnostic(Severity severity, std::int32_t code, std::string message, DiagnosticCategory category)
        : Diagnostic(severity, diagCode(code), std::move(message), category) {}
};

using Diagnostics = std::vector<Diagnostic>;

// A step fails when it reports at least one error.
bool hasErrors(const Diagnostics& diagnostics);

}  // namespace stvcc
