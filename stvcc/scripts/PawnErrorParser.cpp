// Reading the script compiler's message lines into diagnostics.
#include "stvcc/scripts/PawnErrorParser.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "stvcc/text/PawnTextScan.h"

namespace stvcc::adapters {

namespace {

using text::pawn_scan::isSpace;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The fields of one message line.
struct MessageFields {
    std::string_view file;
    std::int32_t firstLine = 0;
    std::int32_t lastLine = 0;
    std::int32_t number = 0;
    std::string_view message;
};

// Reads the text after the file name, from its "(" to the end of the line:
//   "(" first [ "--" last ] ")" ":" kind number ":" message
// with white space wherever the message format allows it. The whole rest of the line must fit.
// A line number or message number beyond 32 bits does not fit either.
class Tail {
public:
    Tail(std::string_view line, std::size_t pos) : m_line(line), m_pos(pos) {}

    bool read(MessageFields& fields, bool range) {
        if (!take('(') || !number(fields.firstLine)) return false;
        fields.lastLine = fields.firstLine;
        if (range) {
            spaces();
            if (m_line.substr(m_pos, 2) != "--") return false;
            m_pos += 2;
            spaces();
            if (!number(fields.lastLine)) return false;
        }
        if (!take(')')) return false;
        spaces();
        if (!take(':')) return false;
        spaces();
        if (!kind()) return false;
        const std::size_t before = m_pos;
        spaces();
        if (m_pos == before || !number(fields.number) || !take(':')) return false;
        spaces();
        // The message runs to the end of the line and, like any text of the format, holds no
        // carriage return.
        fields.message = m_line.substr(m_pos);
        return fields.message.find('\r') == std::string_view::npos;
    }

private:
    bool take(char c) {
        if (m_pos < m_line.size() && m_line[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    void spaces() { m_pos = text::pawn_scan::skipSpaces(m_line, m_pos); }
    bool number(std::int32_t& value) {
        const std::size_t start = m_pos;
        while (m_pos < m_line.size() && isDigit(m_line[m_pos])) ++m_pos;
        if (m_pos == start) return false;
        const auto [end, error] = std::from_chars(m_line.data() + start, m_line.data() + m_pos, value);
        return error == std::errc() && end == m_line.data() + m_pos;
    }
    bool kind() {
        for (std::string_view word : {"error", "fatal error", "warning"}) {
            if (m_line.substr(m_pos, word.size()) == word) {
                m_pos += word.size();
                return true;
            }
        }
        return false;
    }

    std::string_view m_line;
    std::size_t m_pos;
};

// The shortest file name for which the rest of the line reads as the given form. The name runs up
// to an opening parenthesis, less the white space before it, and holds no carriage return.
bool readLine(std::string_view line, bool range, MessageFields& fields) {
    const std::size_t firstReturn = line.find('\r');
    for (std::size_t open = line.find('('); open != std::string_view::npos; open = line.find('(', open + 1)) {
        std::size_t fileEnd = open;
        while (fileEnd > 0 && isSpace(line[fileEnd - 1])) --fileEnd;
        fileEnd = std::max<std::size_t>(fileEnd, 1);
        if (fileEnd > open) continue;
        if (firstReturn != std::string_view::npos && firstReturn < fileEnd) return false;
        if (Tail(line, open).read(fields, range)) {
            fields.file = line.substr(0, fileEnd);
            return true;
        }
    }
    return false;
}

}  // namespace

Severity PawnErrorParser::mapSeverity(int number) { return number >= 200 ? Severity::Warning : Severity::Error; }

DiagnosticCode PawnErrorParser::mapErrorCode(int number) {
    if (number == 239) return diagCode(1005);
    if (number >= 200) return diagCode(400);
    if (number >= 102 && number <= 104) return diagCode(401);
    if (number >= 100) return diagCode(400);
    const bool syntax = (number >= 1 && number <= 5) || number == 10 || number == 12 || number == 13 ||
                        number == 14 || number == 17 || (number >= 19 && number <= 33) || number == 62 ||
                        number == 63 || number == 70 || number == 71 || number == 78;
    return diagCode(syntax ? 403 : 400);
}

std::optional<Diagnostic> PawnErrorParser::parseLine(const std::string& line, const std::string& scriptName) const {
    MessageFields fields;
    if (!readLine(line, true, fields) && !readLine(line, false, fields)) {
        return std::nullopt;
    }
    std::string message(fields.message);
    if (!scriptName.empty()) {
        message = "Script '" + scriptName + "': " + message;
    }
    Diagnostic diagnostic(mapSeverity(fields.number), mapErrorCode(fields.number), std::move(message),
                          DiagnosticCategory::Pawn);
    Span span;
    span.file = std::string(fields.file);
    span.startLine = static_cast<std::uint32_t>(fields.firstLine);
    span.endLine = static_cast<std::uint32_t>(fields.lastLine);
    span.startCol = 1;
    span.endCol = 1;
    diagnostic.spans.push_back(std::move(span));
    return diagnostic;
}

std::vector<Diagnostic> PawnErrorParser::parse(const std::string& text, const std::string& scriptName) const {
    std::vector<Diagnostic> diagnostics;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t feed = text.find('\n', start);
        const std::size_t end = feed == std::string::npos ? text.size() : feed;
        if (auto diagnostic = parseLine(text.substr(start, end - start), scriptName)) {
            diagnostics.push_back(std::move(*diagnostic));
        }
        if (feed == std::string::npos) break;
        start = feed + 1;
    }
    return diagnostics;
}

}  // namespace stvcc::adapters
