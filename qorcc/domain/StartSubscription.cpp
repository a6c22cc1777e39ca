// Adds the SetTimer line that subscribes a callback to the end of start()'s body in main.p.
#include "qorcc/domain/StartSubscription.h"

#include "qorcc/domain/ScriptTextCursor.h"

namespace qorcc::domain {

namespace {

bool isWordByte(char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '_';
}

std::size_t skipSpaces(std::string_view text, std::size_t at) {
    while (at < text.size() && isScriptSpace(text[at])) ++at;
    return at;
}

// The "}" that closes the body opened at `open`. Braces in comments and literals do not count: a
// "{" in a string would otherwise carry the body on into the next function.
std::optional<std::size_t> findBodyClose(std::string_view text, std::size_t open) {
    ScriptTextCursor cursor(text, open);
    std::size_t depth = 0;
    while (!cursor.atEnd()) {
        const ScriptTextCursor::Step step = cursor.skipCommentOrLiteral();
        if (step == ScriptTextCursor::Step::Unclosed) return std::nullopt;
        if (step == ScriptTextCursor::Step::Skipped) continue;
        if (cursor.byte() == '{') ++depth;
        if (cursor.byte() == '}' && --depth == 0) return cursor.at();
        cursor.advance();
    }
    return std::nullopt;
}

// The leading blanks and tabs of the body's first line that holds something else; four blanks
// when that line has none or the body has no such line.
std::string_view bodyIndent(std::string_view body) {
    std::size_t at = 0;
    while (at < body.size()) {
        if (body[at] == '\r' || body[at] == '\n') {
            ++at;
            continue;
        }
        const std::size_t start = at;
        while (at < body.size() && (body[at] == ' ' || body[at] == '\t')) ++at;
        if (at < body.size() && body[at] != '\r' && body[at] != '\n') {
            return at > start ? body.substr(start, at - start) : "    ";
        }
    }
    return "    ";
}

}  // namespace

namespace detail {

std::optional<std::size_t> findStartBodyOpen(std::string_view text, std::string_view keyword) {
    constexpr std::string_view kStart = "start";
    for (std::size_t hit = text.find(keyword); hit != std::string_view::npos; hit = text.find(keyword, hit + 1)) {
        if (hit > 0 && isWordByte(text[hit - 1])) continue;
        std::size_t at = hit + keyword.size();
        if (at >= text.size() || !isScriptSpace(text[at])) continue;
        at = skipSpaces(text, at);
        if (text.substr(at, kStart.size()) != kStart) continue;
        at += kStart.size();
        if (at >= text.size() || isWordByte(text[at])) continue;
        at = skipSpaces(text, at);
        if (at >= text.size() || text[at] != '(') continue;
        const std::size_t close = text.find(')', at + 1);
        if (close == std::string_view::npos) return std::nullopt;
        at = skipSpaces(text, close + 1);
        if (at < text.size() && text[at] == '{') return at;
    }
    return std::nullopt;
}

}  // namespace detail

std::string ensureStartSubscribes(std::string_view text, std::string_view function, std::uint32_t periodMs,
                                  LineEnding ending) {
    if (function.empty()) return std::string(text);
    std::optional<std::size_t> open = detail::findStartBodyOpen(text, "event");
    if (!open) open = detail::findStartBodyOpen(text, "public");
    if (!open) return std::string(text);
    const std::optional<std::size_t> close = findBodyClose(text, *open);
    if (!close) return std::string(text);
    std::string quoted;
    quoted.reserve(function.size() + 2);
    quoted.append(1, '"').append(function).append(1, '"');
    if (text.substr(*open, *close - *open).find(quoted) != std::string_view::npos) return std::string(text);

    std::size_t insertAt = *close;
    while (insertAt > *open + 1 && text[insertAt - 1] != '\n') --insertAt;
    const std::string_view indent = bodyIndent(text.substr(*open + 1, *close - *open - 1));

    std::string line;
    line.reserve(function.size() + 64);
    line += indent;
    line += "SetTimer(0, ";
    line += quoted;
    line += ", " + std::to_string(periodMs) + ", true);";
    line += lineBreak(ending);

    std::string out;
    out.reserve(text.size() + line.size());
    out += text.substr(0, insertAt);
    out += line;
    out += text.substr(insertAt);
    return out;
}

}  // namespace qorcc::domain
