// Quotes worker text as a bounded UTF-8 message and caps the diagnostics of one worker run.
#include "qorcc/infrastructure/BoundedDiagnostics.h"

#include "qorcc/infrastructure/ValidUtf8.h"

namespace qorcc::infrastructure {

namespace {

// At most `limit` bytes, never ending inside a well-formed character.
std::string_view utf8Prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

}  // namespace

std::string quotedText(std::string_view text) {
    // Replacing a byte takes three: cut again afterwards.
    const std::string valid = replaceInvalidUtf8(utf8Prefix(text, kMaxQuotedBytes));
    return std::string(utf8Prefix(valid, kMaxQuotedBytes));
}

void BoundedDiagnostics::add(domain::Diagnostic diagnostic) {
    if (full()) return drop(diagnostic.severity);
    if (diagnostic.message.size() > kMaxQuotedBytes) diagnostic.message = quotedText(diagnostic.message);
    kept_.push_back(std::move(diagnostic));
}

void BoundedDiagnostics::close() {
    const std::size_t total = dropped_[0] + dropped_[1] + dropped_[2];
    if (total == 0) return;
    using domain::Severity;
    const Severity worst = dropped_[0] > 0 ? Severity::Error : dropped_[1] > 0 ? Severity::Warning : Severity::Note;
    kept_.push_back(domain::pawnDiagnostic(
        worst, "PAWN_MESSAGES_DROPPED",
        std::to_string(total) + " more compiler messages dropped after the first " +
            std::to_string(kMaxWorkerDiagnostics) + " (" + std::to_string(dropped_[0]) + " errors, " +
            std::to_string(dropped_[1]) + " warnings, " + std::to_string(dropped_[2]) + " notes)"));
}

}  // namespace qorcc::infrastructure
