// Finds a handler's parameter list in main.p from the line the worker reported.
#include "qorcc/infrastructure/ParamListLocator.h"

#include <limits>
#include <optional>

#include "qorcc/domain/ScriptTextCursor.h"

namespace qorcc::infrastructure {

namespace {

using domain::ParamListSpan;
using domain::ScriptTextCursor;
using Step = ScriptTextCursor::Step;

// Finds the byte range between a handler's parentheses by scanning script text from a known line.
// locateParamList checks its input, lets findOpeningParen look for the name as a whole word
// followed by "(", and passes that offset to findClosingParen, which counts nesting up to the
// matching ")". Both scans use a cursor that steps over comments and literals, so parentheses and
// names inside those do not count. Either scan gives up on an unclosed comment or literal, and the
// caller then gets an empty span.
bool isNameByte(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == '_' || byte == '@';
}

// The offset of the "(" that opens the named function's list.
std::optional<std::size_t> findOpeningParen(std::string_view text, std::size_t from, std::string_view name) {
    ScriptTextCursor cursor(text, from);
    while (!cursor.atEnd()) {
        const Step step = cursor.skipCommentOrLiteral();
        if (step == Step::Unclosed) return std::nullopt;
        if (step == Step::Skipped) continue;
        const char byte = cursor.byte();
        if (!isNameByte(static_cast<unsigned char>(byte))) {
            cursor.advance();
            continue;
        }
        const std::size_t start = cursor.at();
        while (!cursor.atEnd() && isNameByte(static_cast<unsigned char>(cursor.byte()))) cursor.advance();
        // The whole run of name bytes was consumed before comparing, so "onData" is not found
        // inside "onDataExtra". After a mismatch the cursor already stands behind the word.
        if (text.substr(start, cursor.at() - start) != name) continue;
        // Blanks and comments may stand between the name and its list.
        while (!cursor.atEnd()) {
            const Step step = cursor.skipComment();
            if (step == Step::Unclosed) return std::nullopt;
            if (step == Step::Skipped) continue;
            if (!domain::isScriptSpace(cursor.byte())) break;
            cursor.advance();
        }
        // A name without a list after it is passed over, and the outer loop goes on from here.
        if (!cursor.atEnd() && cursor.byte() == '(') return cursor.at();
    }
    return std::nullopt;
}

std::optional<std::size_t> findClosingParen(std::string_view text, std::size_t open) {
    ScriptTextCursor cursor(text, open + 1);
    // Starts at 1 for the parenthesis already found: in "(a, (b))" the depth goes 1, 2, 1, 0, and
    // the last ")" is the match.
    std::size_t depth = 1;
    while (!cursor.atEnd()) {
        const Step step = cursor.skipCommentOrLiteral();
        if (step == Step::Unclosed) return std::nullopt;
        if (step == Step::Skipped) continue;
        const char byte = cursor.byte();
        if (byte == '(') ++depth;
        if (byte == ')' && --depth == 0) return cursor.at();
        cursor.advance();
    }
    return std::nullopt;
}

}  // namespace

ParamListSpan locateParamList(std::string_view text, const SourceLineIndex& lines, std::uint32_t line,
                              std::string_view name) {
    // The order matters: line is checked against the 1-based range before lineStart is asked about
    // it. A last line that starts at the end of the text holds nothing to search.
    if (line == 0 || line > lines.lineCount() || lines.lineStart(line) >= text.size() || name.empty()) return {};
    const std::optional<std::size_t> open = findOpeningParen(text, lines.lineStart(line), name);
    if (!open) return {};
    const std::optional<std::size_t> close = findClosingParen(text, *open);
    // Checking the closing offset covers the opening one too, since it is smaller.
    if (!close || *close > std::numeric_limits<std::uint32_t>::max()) return {};
    ParamListSpan span;
    // The span is half open and leaves out both parentheses: "()" with "(" at offset 10 gives 11
    // and 11. The lines below are those of the parentheses, not of the first and last parameter.
    span.byteStart = static_cast<std::uint32_t>(*open + 1);
    span.byteEnd = static_cast<std::uint32_t>(*close);
    span.startLine = static_cast<std::uint32_t>(lines.lineOf(*open));
    span.endLine = static_cast<std::uint32_t>(lines.lineOf(*close));
    return span;
}

}  // namespace qorcc::infrastructure
