#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/twc/TwcToken.h"

namespace stvcc::twc {

// Turns program text (bytes; 0x80..0xFF count as identifier characters) into tokens ending in
// EOF, inserting NL tokens where a line break can end a statement. Never stops early: every
// lexical error becomes a diagnostic and scanning goes on.
class TwcLexer {
public:
    std::vector<TwcToken> tokenize(std::string_view source, const std::string& fileName);

    const Diagnostics& diagnostics() const { return m_diagnostics; }

    // The keyword kind spelled exactly by the word, otherwise IDENT.
    static TokenKind keywordKind(std::string_view word);

    // Whether a line break after a token of this kind ends a statement.
    static bool needsNlAfter(TokenKind kind);

private:
    struct Mark {
        std::uint64_t offset;
        std::uint32_t line;
        std::uint32_t col;
    };

    char peek() const;
    char peekAt(std::uint64_t n) const;
    char advance();
    bool atEnd() const { return m_offset >= m_source.size(); }
    Mark mark() const { return {m_offset, m_line, m_col}; }
    Span makeSpan(const Mark& start) const;
    void addDiagnostic(std::int32_t code, std::string message, const Span& span);

    void skipWhitespaceAndComments(bool& sawLineBreak);
    TwcToken scanToken();
    TwcToken scanNumber(const Mark& start);
    TwcToken scanString(const Mark& start);
    TwcToken scanIdentOrKeyword(const Mark& start);
    TwcToken scanAnnotation(const Mark& start);
    TwcToken scanOperator(const Mark& start);
    bool startsWithWord(std::string_view word) const;

    std::string_view m_source;
    std::string m_fileName;
    std::uint64_t m_offset = 0;
    std::uint32_t m_line = 1;
    std::uint32_t m_col = 1;
    Diagnostics m_diagnostics;
    std::int32_t m_parenDepth = 0;
    std::int32_t m_bracketDepth = 0;
};

}  // namespace stvcc::twc
