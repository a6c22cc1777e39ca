#include "qorcc/infrastructure/PawnStderrParser.h"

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

std::optional<std::int32_t> toInt32(const std::string& digits) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// The message quotes the line; bytes that are no UTF-8 (a script's own text echoed in another
// code page) are replaced, since the output document takes UTF-8 only.
Diagnostic lineDiagnostic(Severity severity, std::string code, const std::string& line) {
    return domain::pawnDiagnostic(severity, std::move(code), replaceInvalidUtf8(line));
}

// "17" gives "017"; longer numbers stay as written.
std::string paddedNumber(const std::string& digits) {
    return digits.size() >= 3 ? digits : std::string(3 - digits.size(), '0') + digits;
}

void readLine(const std::string& line, ParsedStderr& parsed) {
    const std::string head = line.substr(0, kMatchedPrefix);
    std::smatch match;
    if (std::regex_search(head, match, reEstimated())) {
        if (const std::optional<std::int32_t> cells = toInt32(match[1].str()); cells && *cells >= 0) {
            parsed.estimatedStackCells = static_cast<std::uint32_t>(*cells);
            parsed.stackEstimated = true;
        }
        return;
    }
    if (line.find("due to recursion") != std::string::npos || line.find("recursive function") != std::string::npos) {
        parsed.recursion = true;
        parsed.diagnostics.push_back(lineDiagnostic(Severity::Note, "PAWN_RECURSION", line));
        return;
    }
    for (const detail::PawnDiagRule& rule : detail::kPawnDiagRules) {
        if (!std::regex_search(head, match, rule.pattern())) continue;
        Diagnostic diagnostic = lineDiagnostic(rule.severity, rule.codePrefix + paddedNumber(match[1].str()), line);
        if (std::smatch where; std::regex_search(head, where, reLineCol())) diagnostic.line = toInt32(where[2].str());
        parsed.diagnostics.push_back(std::move(diagnostic));
        return;
    }
    for (const char* marker : detail::kSkipMarkers) {
        if (line.find(marker) != std::string::npos) return;
    }
    parsed.diagnostics.push_back(lineDiagnostic(Severity::Note, "PAWN_UNKNOWN", line));
}

}  // namespace

ParsedStderr parsePawnStderr(const std::vector<std::uint8_t>& bytes) {
    ParsedStderr parsed;
    const std::string text(bytes.begin(), bytes.end());
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) readLine(text.substr(start, end - start), parsed);
        start = end + 1;
    }
    return parsed;
}

}  // namespace qorcc::infrastructure
