// Diagnostics rendered as the command line prints them.
#include "stvcc/cli/DiagnosticsText.h"

namespace stvcc {

std::string renderDiagnosticsText(std::string_view header, const Diagnostics& diagnostics) {
    std::string text;
    if (!header.empty()) {
        text.append(header).append("\n");
    }
    for (const Diagnostic& diagnostic : diagnostics) {
        text.append(severityText(diagnostic.severity)).append(": ").append(diagnostic.message).append("\n");
        for (const Span& span : diagnostic.spans) {
            text.append("  --> ")
                .append(span.file)
                .append(":")
                .append(std::to_string(span.startLine))
                .append(":")
                .append(std::to_string(span.startCol))
                .append("\n");
        }
    }
    return text;
}

}  // namespace stvcc
