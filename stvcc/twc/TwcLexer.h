// The program text lexer: bytes to tokens, with statement-ending line breaks and lexical diagnostics.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/twc/TokenList.h"
#include "stvcc/twc/TwcToken.h"

namespace stvcc::twc {

// Turns program text (bytes; 0x80..0xFF count as identifier characters) into tokens ending in
// EOF, inserting NL tokens where a line break can end a statement. Never stops early: every
// lexical error becomes a diagnostic and scanning goes on.
class TwcLexer {
public:
    // The tokens as the parser reads them; the list views `source`, which must outlive it.
    TokenList scan(std::string_view source, const std::string& fileName);
    // The same tokens, each holding its own text and span.
    std::vector<TwcToken> tokenize(std::string_view source, const std::string& fileName);

    const Diagnostics& diagnostics() const { return m_diagnostics; }

    // The keyword kind spelled exactly by the word, otherwise IDENT.
    static TokenKind keywordKind(std::string_view word);

    // Whether a line break after a token of this kind ends a statement.
    static bool needsNlAfter(TokenKind kind);

private:
    struct Mark {
        std::uint64_t offset;
    };

    char peek() const { return atEnd() ? '\0' : m_source[m_offset]; }
    char peekAt(std::uint64_t n) const { return m_offset + n < m_source.size() ? m_source[m_offset + n] : '\0'; }
    char advance() { return atEnd() ? '\0' : m_source[m_offset++]; }
    bool atEnd() const { return m_offset >= m_source.size(); }
    Mark mark() const { return {m_offset}; }
    Span makeSpan(const Mark& start) const;
    void addDiagnostic(std::int32_t code, std::string message, const Span& span);

    void skipWhitespaceAndComments(bool& sawLineBreak);
    bool skipComment(bool& sawLineBreak);
    // Each scans one token from the current position and returns its kind; the token's text
    // is the source from the start mark to the current position unless m_madeText is set.
    TokenKind scanToken();
    TokenKind scanNumber(const Mark& start);
    TokenKind scanString(const Mark& start);
    TokenKind scanIdentOrKeyword(const Mark& start);
    TokenKind scanAnnotation(const Mark& start);
    TokenKind scanOperator(const Mark& start);
    TokenKind madeDuration(std::string text);
    // The offset just past the run of name characters that starts at the current position.
    std::uint64_t identEnd() const;
    std::string_view textSince(const Mark& start) const { return m_source.substr(start.offset, m_offset - start.offset); }
    bool startsWithWord(std::string_view word) const;

    std::string_view m_source;
    FileName m_fileName;
    std::uint64_t m_offset = 0;
    // The list being filled: diagnostics take their lines and columns from it.
    const TokenList* m_list = nullptr;
    Diagnostics m_diagnostics;
    std::int32_t m_parenDepth = 0;
    std::int32_t m_bracketDepth = 0;
    std::optional<std::string> m_madeText;
};

}  // namespace stvcc::twc
