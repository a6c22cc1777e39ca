// Verified printing for the service, with its verdict.
#include "stvcc/server/ProgramPrinter.h"

#include <iterator>
#include <optional>

namespace stvcc::server {

// Without a schema the text in `result` is left untouched, so callers go by ok and not by the
// text.
void ProgramPrinter::printInto(ast::Program& program, FormatResult& result) {
    if (!m_schemas.load()) {
        result.ok = false;
        result.fullyStructured = false;
        result.fallbacks.clear();
        const Diagnostics& load = m_schemas.diagnostics();
        result.diagnostics.insert(result.diagnostics.end(), load.begin(), load.end());
        return;
    }
    twc::VerifiedPrintHooks hooks;
    hooks.trace = m_trace;
    twc::VerifiedPrintResult printed = twc::printVerifiedTwc(program, *m_schemas.schema(), hooks);
    // A print left unproven for what the printer could not express carries only its warnings; the
    // refusal itself is an error.
    std::optional<Diagnostic> refusal;
    // Decided before the moves below, since it reads the printer's diagnostics. An unverified
    // print with no diagnostics gets no refusal, yet ok is still false.
    if (!printed.verified && !printed.diagnostics.empty() && !hasErrors(printed.diagnostics)) {
        refusal = Diagnostic(Severity::Error, diagCode(720),
                             "printed TWC does not reproduce the program: " + printed.diagnostics.front().message,
                             DiagnosticCategory::Editor);
    }
    result.text = std::move(printed.text);
    result.diagnostics.insert(result.diagnostics.end(), std::make_move_iterator(printed.diagnostics.begin()),
                              std::make_move_iterator(printed.diagnostics.end()));
    if (refusal) result.diagnostics.push_back(std::move(*refusal));
    // An error that was in `result` before printing also makes ok false, even when the print is
    // verified.
    result.ok = printed.verified && !hasErrors(result.diagnostics);
    // Fallbacks count only for an accepted print: a verified one with two fallbacks is ok but not
    // fully structured, while a refused one lists none and is not fully structured either.
    result.fallbacks = result.ok ? std::move(printed.fallbacks) : std::vector<twc::TwcFallback>{};
    result.fullyStructured = result.ok && result.fallbacks.empty();
}

}  // namespace stvcc::server
