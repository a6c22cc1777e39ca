// Steps a ScriptTextCursor over a comment or a string or character literal of script text.
#include "qorcc/domain/ScriptTextCursor.h"

namespace qorcc::domain {

ScriptTextCursor::Step ScriptTextCursor::skipComment() {
    // Also covers the end of the text and a "/" that is its last byte.
    if (at_ + 1 >= text_.size() || text_[at_] != '/') return Step::Code;
    if (text_[at_ + 1] == '/') {
        // Stops on the line break, not past it, so the caller still sees that byte. A comment that
        // ends with the text counts as skipped.
        const std::size_t end = text_.find_first_of("\r\n", at_ + 2);
        at_ = end == std::string_view::npos ? text_.size() : end;
        return Step::Skipped;
    }
    if (text_[at_ + 1] != '*') return Step::Code;
    const std::size_t close = text_.size() - at_ < 4 ? std::string_view::npos : text_.find("*/", at_ + 2);
    if (close == std::string_view::npos) return Step::Unclosed;
    at_ = close + 2;
    return Step::Skipped;
}

ScriptTextCursor::Step ScriptTextCursor::skipCommentOrLiteral() {
    if (atEnd()) return Step::Code;
    const char quote = text_[at_];
    if (quote != '"' && quote != '\'') return skipComment();
    for (std::size_t at = at_ + 1; at < text_.size(); ++at) {
        if (text_[at] == '\\') {
            // Together with the loop's own step this passes the escaped byte, so the inner quote
            // of "a\"b" does not end the literal.
            ++at;
        } else if (text_[at] == quote) {
            at_ = at + 1;
            return Step::Skipped;
        }
    }
    return Step::Unclosed;
}

}  // namespace qorcc::domain
