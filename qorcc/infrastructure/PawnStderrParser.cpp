// Reads the compiler's message lines into diagnostics, the stack estimate and the recursion flag.
#include "qorcc/infrastructure/PawnStderrParser.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "qorcc/infrastructure/BoundedDiagnostics.h"

namespace qorcc::infrastructure {

namespace detail {

// Sorts each line a compiler wrote into a stack estimate, a recursion note, a numbered error or
// warning, a dropped summary line or an unknown note. parsePawnStderr cuts the bytes into lines
// and passes each to readLine, which tries these kinds in a fixed order and stops at the first
// that fits. Cheap word searches go before the regular expressions, which see only the start of a
// line. The results gather in one ParsedStderr, whose diagnostics are added through a bounded
// collector.
const std::regex& reFatalErrorN() {
    static const std::regex pattern(R"(fatal\s+error\s+(\d+):\s*(.*))", std::regex::ECMAScript | std::regex::icase);
    return pattern;
}

// Finds its text anywhere in the line, so "fatal error 100: x" matches here as well; only the
// order of the rules gives such a line its fatal code.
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

// Takes the number directly before "):" as the line, in group 2. "main.p(12) : error" gives 12,
// and a range such as "(12 -- 15) :" gives 15. The first group demands a non-word character before
// the digits, so a number is never taken from its middle.
const std::regex& reLineCol() {
    static const std::regex pattern(R"((^|[^\w])(\d+)\s*\)\s*:)", std::regex::ECMAScript);
    return pattern;
}

// The patterns are matched against the start of a line only: the standard library's matcher
// recurses once per character, and a worker may write one line of megabytes.
constexpr std::size_t kMatchedPrefix = 2048;

std::optional<std::int32_t> toInt32(const std::string& digits) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole string has to be consumed and fit: "2147483648" is one too large and gives no
    // value.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// The message quotes the line.
Diagnostic lineDiagnostic(Severity severity, std::string code, std::string_view line) {
    return domain::pawnDiagnostic(severity, std::move(code), quotedText(line));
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

void readLine(std::string_view line, ParsedStderr& parsed, BoundedDiagnostics& diagnostics) {
    // Bounds the regular expressions only; the recursion phrases and skip markers below are plain
    // searches over the full line.
    const std::string_view head = line.substr(0, kMatchedPrefix);
    std::match_results<std::string_view::const_iterator> match;
    if (containsWord(head, "estimated") && std::regex_search(head.begin(), head.end(), match, reEstimated())) {
        // With several estimates the last one wins. A number that does not fit leaves the earlier
        // values alone, and the line is still used up without a diagnostic.
        if (const std::optional<std::int32_t> cells = toInt32(match[1].str()); cells && *cells >= 0) {
            parsed.estimatedStackCells = static_cast<std::uint32_t>(*cells);
            parsed.stackEstimated = true;
        }
        return;
    }
    // Tested before the numbered rules, so a warning that speaks of recursion gives this note and
    // no second diagnostic.
    if (line.find("due to recursion") != std::string_view::npos ||
        line.find("recursive function") != std::string_view::npos) {
        parsed.recursion = true;
        diagnostics.add(lineDiagnostic(Severity::Note, "PAWN_RECURSION", line));
        return;
    }
    const bool error = containsWord(head, "error");
    const bool warning = containsWord(head, "warning");
    for (const detail::PawnDiagRule& rule : detail::kPawnDiagRules) {
        // Fatal and plain errors share the "error" flag, so a line without either word runs none
        // of the three matchers.
        if (!(rule.severity == Severity::Error ? error : warning)) continue;
        if (!std::regex_search(head.begin(), head.end(), match, rule.pattern())) continue;
        // Tested before the diagnostic is built, so lines past the bound cost no further work; the
        // severity is handed over with the drop.
        if (diagnostics.full()) return diagnostics.drop(rule.severity);
        Diagnostic diagnostic = lineDiagnostic(rule.severity, rule.codePrefix + paddedNumber(match[1].str()), line);
        std::match_results<std::string_view::const_iterator> where;
        if (std::regex_search(head.begin(), head.end(), where, reLineCol())) diagnostic.line = toInt32(where[2].str());
        diagnostics.add(std::move(diagnostic));
        return;
    }
    // Comes after the rules because some markers look like messages: "1 Warning." holds the word
    // but no number after it, so it matches no rule and is dropped here.
    for (const char* marker : detail::kSkipMarkers) {
        if (line.find(marker) != std::string_view::npos) return;
    }
    if (diagnostics.full()) return diagnostics.drop(Severity::Note);
    diagnostics.add(lineDiagnostic(Severity::Note, "PAWN_UNKNOWN", line));
}

}  // namespace

ParsedStderr parsePawnStderr(const std::vector<std::uint8_t>& bytes) {
    ParsedStderr parsed;
    BoundedDiagnostics diagnostics(parsed.diagnostics);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // Text after the last newline is still read as a line; empty lines are skipped below.
        if (end == std::string_view::npos) end = text.size();
        if (end > start) readLine(text.substr(start, end - start), parsed, diagnostics);
        start = end + 1;
    }
    // The collector works on parsed.diagnostics, so it is closed after the last line and before
    // parsed is returned.
    diagnostics.close();
    return parsed;
}

}  // namespace qorcc::infrastructure
