// A cursor over script text that steps over comments and literals, and the script's white space.
#pragma once

#include <cstddef>
#include <string_view>

namespace qorcc::domain {

// The white space of script text: blank, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool isScriptSpace(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r';
}

// Walks the text of a script byte by byte and steps over its comments and literals, so that
// parentheses and braces inside them are not taken for code. A literal runs to the next unescaped
// quote of its kind (a backslash escapes the byte after it); "//" runs to the next carriage
// return or line feed; "/*" runs past the next "*/" that begins two bytes after it.
class ScriptTextCursor {
public:
    ScriptTextCursor(std::string_view text, std::size_t at) : text_(text), at_(at) {}

    std::size_t at() const { return at_; }
    bool atEnd() const { return at_ >= text_.size(); }
    char byte() const { return text_[at_]; }
    void advance() { ++at_; }

    enum class Step { Code, Skipped, Unclosed };

    // Steps over the comment or literal that starts here (Skipped), or stays on a byte of code
    // (Code). Unclosed when it runs to the end of the text; the cursor then stays where it was.
    Step skipCommentOrLiteral();

    // The same for comments alone.
    Step skipComment();

private:
    std::string_view text_;
    std::size_t at_;
};

}  // namespace qorcc::domain
