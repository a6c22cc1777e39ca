// The errors of one linearize(), each told with the chain, step and field it was met in.
#include "stvcc/linear/LinearizerDiagnostics.h"

#include <utility>

#include "stvcc/linear/LinearProgram.h"

namespace stvcc::adapters {

// Builds the diagnostics of one run from whatever place is currently set. `report()` puts the
// context text before the message and attaches the step or chain position; the context, step and
// span are borrowed pointers, so they must be valid or null whenever it is called. `clear()`
// resets them together with the list.
std::string MessageContext::text() const {
    std::string out;
    auto add = [&](const char* kind, std::string_view name) {
        if (!out.empty()) out += ' ';
        out.append(kind).append(" '").append(name).append("'");
    };
    if (chain) add("chain", *chain);
    if (step) add("step", *step);
    if (partKind) add(partKind, part);
    return out;
}

void LinearizerDiagnostics::report(const std::string& message) {
    const std::string where = context.text();
    Diagnostic diagnostic(Severity::Error, linear::LINEARIZER_ERROR, where.empty() ? message : where + ": " + message,
                          DiagnosticCategory::Validation);
    // A step takes precedence: one without a span yields no span at all, not the chain's.
    if (node) {
        if (!node->uiNodeId.empty()) diagnostic.nodeIds.push_back({node->uiNodeId, "step"});
        if (node->span) diagnostic.spans.push_back(*node->span);
    } else if (chainSpan) {
        diagnostic.spans.push_back(*chainSpan);
    }
    list.push_back(std::move(diagnostic));
}

void LinearizerDiagnostics::clear() {
    list.clear();
    context = {};
    node = nullptr;
    chainSpan = nullptr;
}

}  // namespace stvcc::adapters
