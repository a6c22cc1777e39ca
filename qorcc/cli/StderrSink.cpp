// Writes one line per diagnostic to standard error under --verbose.
#include "qorcc/cli/StderrSink.h"

namespace qorcc::cli {

namespace {

// Not the document's words: "warn" for a warning, "info" for an unknown severity.
const char* severityWord(domain::Severity severity) {
    switch (severity) {
    case domain::Severity::Error: return "error";
    case domain::Severity::Warning: return "warn";
    case domain::Severity::Note: return "note";
    }
    return "info";
}

}  // namespace

void StderrSink::report(const domain::Diagnostic& diagnostic) {
    if (!verbose_) return;
    err_ << "[qorcc] " << severityWord(diagnostic.severity) << ' ' << diagnostic.code << ": " << diagnostic.message
         << '\n';
}

}  // namespace qorcc::cli
