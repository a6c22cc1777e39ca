#include "qorcc/infrastructure/PawnStderrParser.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "qorcc/infrastructure/ValidUtf8.h"

namespace qorcc::infrastructure {

namespace detail {

const std::regex& reFatalErrorN() {
    static const std::regex pattern(R"(fatal\s+error\s+(\d+):\s*(.*))", std::regex::ECMAScript | std::regex::icase);
    return pattern;
}

const std::regex& reErrorN() {
    static const std::regex pattern(R"(error\s+(\d+):\s*(.*))", std::regex::ECMAScript | std::regex::icase);
    return pattern;
}

const std::regex& reWarningN() {
    static const std::regex pattern(R"(warning\s+(\d+):\s*(.*))", std::regex::ECMAScript | std::regex::icase);
    return pattern;
}

}  // namespace detail

namespace {

using domain::Diagnostic;
using domain::Severity;

const std::regex& reEstimated() {
    static const std::regex pattern(R"(estimated\s+max\.\s*use\s*=\s*(\d+)\s*cells)",
                                    std::regex::ECMAScript | std::regex::icase);
    return pattern;
}

const std::regex& reLineCol() {
    static const std::regex pattern(R"((^|[^\w])(\d+)\s*\)\s*:)", std::regex::ECMAScript);
    return pattern;
}

// The patterns are matched against the start of a line only: the standard library's matcher
// recurses once per character, and a worker may write one line of megabytes.
constexpr std::size_t kMatchedPrefix = 2048;
// What one worker run may add to a document: its standard error may hold millions of lines.
constexpr std::size_t kMaxDiagnostics = 1000;
constexpr std::size_t kMaxQuotedBytes = 4096;

std::optional<std::int32_t> toInt32(const std::string& digits) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// At most `limit` bytes, never ending inside a well-formed character.
std::string_view utf8Prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

// The message quotes the line, cut to a bounded length; bytes that are no UTF-8 (a script's own
// text echoed in another code page) are replaced, since the output document takes UTF-8 only.
Diagnostic lineDiagnostic(Severity severity, std::string code, std::string_view line) {
    const std::string valid = replaceInvalidUtf8(utf8Prefix(line, kMaxQuotedBytes));
    return domain::pawnDiagnostic(severity, std::move(code), std::string(utf8Prefix(valid, kMaxQuotedBytes)));
}

// "17" gives "017"; longer numbers stay as written.
std::string paddedNumber(const std::string& digits) {
    return digits.size() >= 3 ? digits : std::string(3 - digits.size(), '0') + digits;
}

// Whether the ASCII word (lower case) occurs in the text, in any letter case: a pattern that
// holds the word cannot match a line without it, and this test costs far less than the matcher.
bool containsWord(std::string_view text, std::string_view word) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::search(text.begin(), text.end(), word.begin(), word.end(),
                       [&](char a, char b) { return lower(a) == b; }) != text.end();
}

// The diagnostics of one run, up to the bound; those beyond it are only counted.
class DiagnosticList {
public:
    explicit DiagnosticList(std::vector<Diagnostic>& kept) : kept_(kept) {}

    void add(Diagnostic diagnostic) {
        if (kept_.size() < kMaxDiagnostics) {
            kept_.push_back(std::move(diagnostic));
            return;
        }
        ++dropped_[static_cast<std::size_t>(diagnostic.severity)];
    }

    // Whether the next one would be dropped: it need not be built.
    bool full() const { return kept_.size() >= kMaxDiagnostics; }
    void drop(Severity severity) { ++dropped_[static_cast<std::size_t>(severity)]; }

    // One diagnostic for all that were dropped, as severe as the worst of them, so that an error
    // beyond the bound still fails the run.
    void close() {
        const std::size_t total = dropped_[0] + dropped_[1] + dropped_[2];
        if (total == 0) return;
        const Severity worst = dropped_[0] > 0 ? Severity::Error : dropped_[1] > 0 ? Severity::Warning : Severity::Note;
        kept_.push_back(domain::pawnDiagnostic(
            worst, "PAWN_MESSAGES_DROPPED",
            std::to_string(total) + " more compiler messages dropped after the first " +
                std::to_string(kMaxDiagnostics) + " (" + std::to_string(dropped_[0]) + " errors, " +
                std::to_string(dropped_[1]) + " warnings, " + std::to_string(dropped_[2]) + " notes)"));
    }

private:
    std::vector<Diagnostic>& kept_;
    std::size_t dropped_[3] = {0, 0, 0};
};

void readLine(std::string_view line, ParsedStderr& parsed, DiagnosticList& diagnostics) {
    const std::string_view head = line.substr(0, kMatchedPrefix);
    std::match_results<std::string_view::const_iterator> match;
    if (containsWord(head, "estimated") && std::regex_search(head.begin(), head.end(), match, reEstimated())) {
        if (const std::optional<std::int32_t> cells = toInt32(match[1].str()); cells && *cells >= 0) {
            parsed.estimatedStackCells = static_cast<std::uint32_t>(*cells);
            parsed.stackEstimated = true;
        }
        return;
    }
    if (line.find("due to recursion") != std::string_view::npos ||
        line.find("recursive function") != std::string_view::npos) {
        parsed.recursion = true;
        diagnostics.add(lineDiagnostic(Severity::Note, "PAWN_RECURSION", line));
        return;
    }
    const bool error = containsWord(head, "error");
    const bool warning = containsWord(head, "warning");
    for (const detail::PawnDiagRule& rule : detail::kPawnDiagRules) {
        if (!(rule.severity == Severity::Error ? error : warning)) continue;
        if (!std::regex_search(head.begin(), head.end(), match, rule.pattern())) continue;
        if (diagnostics.full()) return diagnostics.drop(rule.severity);
        Diagnostic diagnostic = lineDiagnostic(rule.severity, rule.codePrefix + paddedNumber(match[1].str()), line);
        std::match_results<std::string_view::const_iterator> where;
        if (std::regex_search(head.begin(), head.end(), where, reLineCol())) diagnostic.line = toInt32(where[2].str());
        diagnostics.add(std::move(diagnostic));
        return;
    }
    for (const char* marker : detail::kSkipMarkers) {
        if (line.find(marker) != std::string_view::npos) return;
    }
    if (diagnostics.full()) return diagnostics.drop(Severity::Note);
    diagnostics.add(lineDiagnostic(Severity::Note, "PAWN_UNKNOWN", line));
}

}  // namespace

ParsedStderr parsePawnStderr(const std::vector<std::uint8_t>& bytes) {
    ParsedStderr parsed;
    DiagnosticList diagnostics(parsed.diagnostics);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) readLine(text.substr(start, end - start), parsed, diagnostics);
        start = end + 1;
    }
    diagnostics.close();
    return parsed;
}

}  // namespace qorcc::infrastructure
