// The bounds on what one worker run adds to a document, and the capped diagnostics list.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "qorcc/domain/Diagnostic.h"

namespace qorcc::infrastructure {

// What one worker run may add to a document: its output may hold millions of messages.
inline constexpr std::size_t kMaxWorkerDiagnostics = 1000;
inline constexpr std::size_t kMaxQuotedBytes = 4096;

// A worker's text as a message: at most kMaxQuotedBytes, cut between characters, bytes that are
// no UTF-8 replaced (the output document takes UTF-8 only).
std::string quotedText(std::string_view text);

// The diagnostics of one worker run, up to kMaxWorkerDiagnostics with quoted messages; those
// beyond are only counted, and close() adds one that says how many, as severe as the worst of
// them, so that an error past the bound still fails the run.
class BoundedDiagnostics {
public:
    explicit BoundedDiagnostics(std::vector<domain::Diagnostic>& kept) : kept_(kept) {}
    BoundedDiagnostics(const BoundedDiagnostics&) = delete;
    BoundedDiagnostics& operator=(const BoundedDiagnostics&) = delete;

    // Whether the next one would be dropped: then it need not be built.
    bool full() const { return kept_.size() >= kMaxWorkerDiagnostics; }
    void add(domain::Diagnostic diagnostic);
    void drop(domain::Severity severity) { ++dropped_[static_cast<std::size_t>(severity)]; }
    void close();

private:
    std::vector<domain::Diagnostic>& kept_;
    std::size_t dropped_[3] = {0, 0, 0};
};

}  // namespace qorcc::infrastructure
