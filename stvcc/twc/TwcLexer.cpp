// The program text lexer: bytes to tokens, with statement-ending line breaks and lexical diagnostics.
#include "stvcc/twc/TwcLexer.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "stvcc/config/TwcKeywords.h"
#include "stvcc/twc/NumberText.h"

namespace stvcc::twc {

namespace {

// Turns the bytes of a program text into a token list in one forward pass. scan alternates between
// skipping blanks and comments and reading one token: scanToken picks a scanner by the first byte,
// the scanner moves m_offset and returns a kind, and scan stores the kind with the range covered.
// A duration differs: its text is computed and reaches scan through m_madeText. Lexical errors go
// to m_diagnostics and reading goes on, so the list ends in Eof whatever the input. Spans are made
// through m_list, which is set only while scan runs.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The cast matters where char is signed: there a byte such as 0xC3 is negative and would fail a
// plain comparison with 0x80.
bool isHighByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }
bool isIdentChar(char c) { return isAsciiLetter(c) || isDigit(c) || c == '_' || isHighByte(c); }

// isIdentChar by byte, for the scan of a name's run of characters.
constexpr std::array<bool, 256> makeIdentCharTable() {
    std::array<bool, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        const char c = static_cast<char>(byte);
        // Has to accept the same bytes as isIdentChar: names are scanned with this table, while
        // startsWithWord and the duration suffixes find a word's end with the function. High bytes
        // are tested by index, since c may be negative for them.
        table[byte] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                      byte >= 0x80;
    }
    return table;
}

constexpr std::array<bool, 256> kIdentChar = makeIdentCharTable();

// The bytes skipped between tokens: blanks and line breaks.
constexpr std::array<bool, 256> makeBlankTable() {
    std::array<bool, 256> table{};
    // A control character left out here, such as a form feed, reaches scanOperator and is reported
    // with code 600.
    table[' '] = table['\t'] = table['\r'] = table['\n'] = true;
    return table;
}

constexpr std::array<bool, 256> kBlank = makeBlankTable();
bool isIdentStart(char c) { return isAsciiLetter(c) || c == '_' || isHighByte(c); }
// Unlike names, annotations take no high bytes: one ends the annotation and starts a name token of
// its own.
bool isAnnotationChar(char c) { return isAsciiLetter(c) || isDigit(c) || c == '_'; }

// Any base other than 2 and 8 is read as hexadecimal. A digit outside the base ends the literal,
// so "0b12" gives the number "0b1" and then the number "2".
bool isDigitInBase(char c, int base) {
    if (base == 2) return c == '0' || c == '1';
    if (base == 8) return c >= '0' && c <= '7';
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

struct DurationSuffix {
    std::string_view text;
    double factor;
};

// The keywords by first letter: every identifier of the text is looked up, and compares with the
// one to three keywords of its letter only.
struct KeywordBuckets {
    // Each row holds positions in TWC_KEYWORDS, and only the first counts[letter] entries of a row
    // are meaningful.
    std::array<std::array<std::uint8_t, 4>, 26> keywords{};
    std::array<std::uint8_t, 26> counts{};
};

constexpr KeywordBuckets makeKeywordBuckets() {
    KeywordBuckets buckets;
    for (std::size_t index = 0; index < config::TWC_KEYWORDS.size(); ++index) {
        const auto letter = static_cast<std::size_t>(config::TWC_KEYWORDS[index][0] - 'a');
        // The table is built at compile time, so the bounds checks of at() become build errors: a
        // fifth keyword with the same first letter, or one that does not start with a to z, does
        // not compile.
        buckets.keywords.at(letter).at(buckets.counts.at(letter)++) = static_cast<std::uint8_t>(index);
    }
    return buckets;
}

constexpr KeywordBuckets kKeywordBuckets = makeKeywordBuckets();

// Factors are milliseconds per unit. Order matters because the first matching text decides: were
// "m" ahead of "min", "5min" would match "m", see the "i" after it and get no suffix at all.
constexpr DurationSuffix kSuffixes[] = {
    {"min", 60000.0}, {"ms", 1.0}, {"h", 3600000.0}, {"s", 1000.0}, {"m", 60000.0},
};

}  // namespace

TokenKind TwcLexer::keywordKind(std::string_view word) {
    // The keyword kinds must be consecutive and in the order of TWC_KEYWORDS, because a kind is
    // computed from a position. Only the count is checked here, so a change of order on one side
    // compiles and yields wrong kinds.
    static_assert(static_cast<std::size_t>(TokenKind::KwGoto) - static_cast<std::size_t>(TokenKind::KwProgram) + 1 ==
                  config::TWC_KEYWORDS.size());
    // Besides sparing most other words a look-up, this keeps the letter index within 0 to 25.
    if (word.empty() || word[0] < 'a' || word[0] > 'z') return TokenKind::Ident;
    const auto letter = static_cast<std::size_t>(word[0] - 'a');
    for (std::size_t i = 0; i < kKeywordBuckets.counts[letter]; ++i) {
        const std::size_t index = kKeywordBuckets.keywords[letter][i];
        if (config::TWC_KEYWORDS[index] == word) {
            return static_cast<TokenKind>(static_cast<std::size_t>(TokenKind::KwProgram) + index);
        }
    }
    return TokenKind::Ident;
}

bool TwcLexer::needsNlAfter(TokenKind kind) {
    // Bit n answers for the kind whose enumerator value is n, so adding or moving a TokenKind
    // means that the mask has to be worked out again.
    constexpr std::uint64_t mask = 0x2A000000000FE01Full;
    const auto index = static_cast<std::int32_t>(kind);
    // Also keeps the shift below the width of the mask, beyond which it would be undefined.
    if (index < 0 || index >= 62) return false;
    return ((mask >> index) & 1u) != 0;
}

// Lines and columns come from the list's table of line starts, only for the few spans made.
Span TwcLexer::makeSpan(const Mark& start) const { return m_list->spanOfRange(start.offset, m_offset); }

void TwcLexer::addDiagnostic(std::int32_t code, std::string message, const Span& span) {
    Diagnostic diagnostic(Severity::Error, code, std::move(message), DiagnosticCategory::Syntax);
    diagnostic.spans.push_back(span);
    m_diagnostics.push_back(std::move(diagnostic));
}

bool TwcLexer::startsWithWord(std::string_view word) const {
    // substr cuts the view short near the end of the text, so a word that does not fit compares
    // unequal. m_offset never passes the size, as substr requires.
    if (m_source.substr(m_offset, word.size()) != word) return false;
    const std::uint64_t after = m_offset + word.size();
    // The word has to end here: "else" is found in "else {" but not in "elsewhere".
    return after >= m_source.size() || !isIdentChar(m_source[after]);
}

TokenList TwcLexer::scan(std::string_view source, const std::string& fileName) {
    m_source = source;
    m_fileName = fileName;
    m_offset = 0;
    m_diagnostics.clear();
    m_parenDepth = 0;
    m_bracketDepth = 0;

    TokenList tokens(source, m_fileName);
    // Points at a local, so it is cleared again before the list is returned. It has to be set
    // before the first skip, because a comment at the very start already needs a span.
    m_list = &tokens;
    TokenKind previous = TokenKind::Newline;
    for (;;) {
        bool sawLineBreak = false;
        skipWhitespaceAndComments(sawLineBreak);
        // Line breaks inside parentheses or square brackets do not end a statement, so a call's
        // arguments may run over several lines. Braces are not counted, since statements inside a
        // block still end at their line breaks.
        if (sawLineBreak && needsNlAfter(previous) && m_parenDepth <= 0 && m_bracketDepth <= 0) {
            // "}" then else/while on the next line continues the if or the do-while.
            const bool continues =
                previous == TokenKind::RBrace && (startsWithWord("else") || startsWithWord("while"));
            if (!continues) {
                // The token has an empty range at the start of whatever follows the skipped run.
                // One skip adds at most one such token, however many blank lines it passed.
                tokens.add(TokenKind::Newline, m_offset, m_offset);
                previous = TokenKind::Newline;
            }
        }
        // Tested only after the line break has been dealt with, so that a break before the end of
        // the text still ends its statement.
        if (atEnd()) break;
        const std::uint64_t start = m_offset;
        const TokenKind kind = scanToken();
        switch (kind) {
            case TokenKind::LParen: ++m_parenDepth; break;
            // A stray closer leaves the depth at zero. If it went to -1, the next opener would
            // only bring it back to 0, and line breaks inside that pair would end statements.
            case TokenKind::RParen: if (m_parenDepth > 0) --m_parenDepth; break;
            case TokenKind::LBracket: ++m_bracketDepth; break;
            case TokenKind::RBracket: if (m_bracketDepth > 0) --m_bracketDepth; break;
            default: break;
        }
        previous = kind;
        if (m_madeText) {
            tokens.addMade(kind, start, m_offset, std::move(*m_madeText));
            // Without the reset the next token would be stored with this duration's text.
            m_madeText.reset();
        } else {
            tokens.add(kind, start, m_offset);
        }
    }
    // Ends a last statement that has no line break after it. With a bracket still open nothing is
    // added, as in the loop.
    if (needsNlAfter(previous) && m_parenDepth <= 0 && m_bracketDepth <= 0) {
        tokens.add(TokenKind::Newline, m_offset, m_offset);
    }
    tokens.add(TokenKind::Eof, m_offset, m_offset);
    m_list = nullptr;
    return tokens;
}

std::vector<TwcToken> TwcLexer::tokenize(std::string_view source, const std::string& fileName) {
    const TokenList list = scan(source, fileName);
    std::vector<TwcToken> tokens;
    tokens.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The text is copied into a string of its own, so these tokens, unlike the list, do not
        // depend on the source staying alive.
        tokens.push_back({list.kind(i), std::string(list.text(i)), list.span(i)});
    }
    return tokens;
}

void TwcLexer::skipWhitespaceAndComments(bool& sawLineBreak) {
    const char* const data = m_source.data();
    const std::uint64_t size = m_source.size();
    for (;;) {
        // A run of blanks and line breaks at once, the offset and the flag kept in locals: the
        // source's bytes may alias the members otherwise.
        std::uint64_t at = m_offset;
        bool lineBreak = false;
        while (at < size && kBlank[static_cast<unsigned char>(data[at])]) {
            lineBreak |= data[at] == '\n';
            ++at;
        }
        // Has to be written back before skipComment runs, because that reads from m_offset.
        m_offset = at;
        // The flag is only ever raised, so a break seen before a comment still counts after it.
        if (lineBreak) sawLineBreak = true;
        // A slash that starts no comment stays unread and becomes an operator in scanToken. After
        // a comment the loop goes round again for the blanks behind it.
        if (at >= size || data[at] != '/' || !skipComment(sawLineBreak)) return;
    }
}

// The comment at the current position, reported and skipped; false when none starts there.
bool TwcLexer::skipComment(bool& sawLineBreak) {
    const char c = peek();
    if (c == '/' && peekAt(1) == '/') {
        // The comment stops in front of its line break, which the caller's next run of blanks then
        // sees, so a statement followed by such a comment still ends.
        const Mark start = mark();
        while (!atEnd() && peek() != '\n') advance();
        addDiagnostic(607, "comments are not supported in TWC \xE2\x80\x94 remove '// ...' before compiling",
                      makeSpan(start));
        return true;
    }
    if (c != '/' || peekAt(1) != '*') return false;
    const Mark start = mark();
    advance();
    advance();
    bool closed = false;
    while (!atEnd()) {
        if (peek() == '*' && peekAt(1) == '/') {
            advance();
            advance();
            closed = true;
            break;
        }
        // A break inside a block comment counts like one between tokens and can end the statement
        // before it.
        if (advance() == '\n') sawLineBreak = true;
    }
    if (closed) {
        addDiagnostic(607, "comments are not supported in TWC \xE2\x80\x94 remove '/* ... */' before compiling",
                      makeSpan(start));
    } else {
        // The search has read to the end of the text by now, so only a possible Newline and Eof
        // follow.
        addDiagnostic(605, "unclosed block comment", makeSpan(start));
    }
    return true;
}

// Must be called with at least one byte left. Each branch reads one or more bytes, and without
// that the loop in scan would never end.
TokenKind TwcLexer::scanToken() {
    const Mark start = mark();
    const char c = peek();
    if (isDigit(c)) return scanNumber(start);
    if (c == '"') return scanString(start);
    // A name starts with any name character but a digit.
    if (kIdentChar[static_cast<unsigned char>(c)]) return scanIdentOrKeyword(start);
    // An enum value without its qualifier. The name behind the colons is taken along, so "::RED"
    // gives one Error token rather than an error and a separate name.
    if (c == ':' && peekAt(1) == ':') {
        advance();
        advance();
        while (!atEnd() && isAnnotationChar(peek())) advance();
        addDiagnostic(604, "incomplete enum qualifier '" + std::string(textSince(start)) + "', expected IDENT::IDENT",
                      makeSpan(start));
        return TokenKind::Error;
    }
    // The same kind as an inserted line break, so the parser sees no difference. It is added even
    // inside brackets, where line breaks are not.
    if (c == ';') {
        advance();
        return TokenKind::Newline;
    }
    if (c == '@') return scanAnnotation(start);
    return scanOperator(start);
}

TokenKind TwcLexer::scanOperator(const Mark& start) {
    // Read first, so that the error below can quote it through textSince.
    const char c = advance();
    auto make = [](TokenKind kind) { return kind; };
    // Chooses between two kinds by one following character, which is read only if it matches.
    auto pick = [&](char next, TokenKind withNext, TokenKind alone) {
        if (peek() == next) {
            advance();
            return make(withNext);
        }
        return make(alone);
    };
    switch (c) {
        case '!':
            if (peek() == '=') {
                advance();
                return make(TokenKind::NotEq);
            }
            break;
        case '%': return pick('=', TokenKind::PercentAssign, TokenKind::Percent);
        case '&':
            // Characters with three outcomes test "=" by hand and leave the doubled form to pick.
            // "&&=" is no operator of its own: it becomes "&&" and then an assignment.
            if (peek() == '=') { advance(); return make(TokenKind::AmpAssign); }
            return pick('&', TokenKind::AmpAmp, TokenKind::Amp);
        case '(': return make(TokenKind::LParen);
        case ')': return make(TokenKind::RParen);
        case '*': return pick('=', TokenKind::StarAssign, TokenKind::Star);
        case '+': return pick('=', TokenKind::PlusAssign, TokenKind::Plus);
        case ',': return make(TokenKind::Comma);
        case '-': return pick('=', TokenKind::MinusAssign, TokenKind::Minus);
        case '/': return pick('=', TokenKind::SlashAssign, TokenKind::Slash);
        case ':': return make(TokenKind::Colon);
        case '<':
            if (peek() == '=') { advance(); return make(TokenKind::LessEq); }
            if (peek() == '<') {
                advance();
                // Both angle brackets are read by now, so "<<=" is taken as one token of three
                // characters.
                return pick('=', TokenKind::ShlAssign, TokenKind::Shl);
            }
            return make(TokenKind::Less);
        case '=': return pick('=', TokenKind::EqEq, TokenKind::Assign);
        case '>':
            if (peek() == '=') { advance(); return make(TokenKind::GreaterEq); }
            if (peek() == '>') {
                advance();
                return pick('=', TokenKind::ShrAssign, TokenKind::Shr);
            }
            return make(TokenKind::Greater);
        case '[': return make(TokenKind::LBracket);
        case ']': return make(TokenKind::RBracket);
        case '^': return pick('=', TokenKind::CaretAssign, TokenKind::Caret);
        case '{': return make(TokenKind::LBrace);
        case '|':
            if (peek() == '=') { advance(); return make(TokenKind::PipeAssign); }
            return pick('|', TokenKind::PipePipe, TokenKind::Pipe);
        case '}': return make(TokenKind::RBrace);
        default: break;
    }
    // Reached by a lone "!" as well as by unknown characters. The quoted text is a single ASCII
    // byte, because high bytes start names.
    addDiagnostic(600, "unexpected character '" + std::string(textSince(start)) + "'", makeSpan(start));
    return TokenKind::Error;
}

TokenKind TwcLexer::madeDuration(std::string text) {
    m_madeText = std::move(text);
    return TokenKind::Duration;
}

TokenKind TwcLexer::scanNumber(const Mark& start) {
    if (peek() == '0') {
        int base = 0;
        switch (peekAt(1)) {
            case 'b': case 'B': base = 2; break;
            case 'o': case 'O': base = 8; break;
            case 'x': case 'X': base = 16; break;
            default: break;
        }
        // Prefixed numbers return without a look at suffixes: "0x10ms" is the number "0x10"
        // followed by the name "ms".
        if (base != 0) {
            advance();
            advance();
            while (!atEnd() && isDigitInBase(peek(), base)) advance();
            const std::string_view text = textSince(start);
            // The number is reported but stays a Number token, so the parser still finds a value
            // in its place.
            if (isMalformedNumberText(text)) {
                addDiagnostic(608, "malformed number '" + std::string(text) + "': digits must follow the prefix",
                              makeSpan(start));
            }
            return TokenKind::Number;
        }
    }
    while (isDigit(peek())) advance();
    // The dot is taken only with a digit behind it. In "1." the number is "1" and the dot is then
    // reported as an unexpected character.
    if (peek() == '.' && isDigit(peekAt(1))) {
        advance();
        while (isDigit(peek())) advance();
    }
    bool exponent = false;
    if (peek() == 'e' || peek() == 'E') {
        exponent = true;
        advance();
        // The digits after the exponent may be absent, as in "2e" or "2e+"; the text is then
        // malformed, which is reported once the suffix is known.
        if (peek() == '+' || peek() == '-') advance();
        while (isDigit(peek())) advance();
    }
    const std::string_view number = textSince(start);
    // Digits with at most a fraction cannot be malformed.
    const bool malformed = exponent && isMalformedNumberText(number);

    const DurationSuffix* suffix = nullptr;
    // Every suffix starts with one of these letters.
    const char next = peek();
    const bool mayHaveSuffix = next == 'm' || next == 'h' || next == 's';
    for (const auto& candidate : kSuffixes) {
        if (!mayHaveSuffix) break;
        if (m_source.substr(m_offset, candidate.text.size()) != candidate.text) continue;
        const std::uint64_t after = m_offset + candidate.text.size();
        // The first suffix whose letters match decides, even when a letter follows it.
        if (after >= m_source.size() || !isIdentChar(m_source[after])) suffix = &candidate;
        // In "5msx" the letters "ms" match but "x" follows, so no suffix is set and "m" is not
        // tried. The result is the number "5" and the name "msx".
        break;
    }
    if (suffix == nullptr) {
        if (malformed) {
            addDiagnostic(608, "malformed number '" + std::string(number) + "': digits must follow the exponent",
                          makeSpan(start));
        }
        return TokenKind::Number;
    }

    // Moves past the suffix so that the spans and the stored range cover the whole duration, while
    // number still holds the digits alone.
    for (std::size_t i = 0; i < suffix->text.size(); ++i) advance();
    const std::string written(textSince(start));
    if (malformed) {
        addDiagnostic(608, "malformed number '" + written + "': digits must follow the exponent", makeSpan(start));
        // The token stays a Duration with a usable text even though an error was reported.
        return madeDuration("0");
    }
    // strtod sets errno on a range error but does not clear it on success, so an older value would
    // be taken for a failure.
    errno = 0;
    const double value = std::strtod(std::string(number).c_str(), nullptr);
    const bool rangeError = errno == ERANGE;
    // Fractions of a millisecond are cut off: "1.5s" gives 1.5 * 1000 = 1500, and "2.7ms" gives 2.
    const double product = std::floor(value * suffix->factor);
    // The conversion to std::int64_t below is defined only under this bound. The negated form also
    // catches a product that is not a number, and infinity fails the comparison too.
    if (rangeError || !(std::fabs(product) < 9223372036854775808.0)) {
        addDiagnostic(625, "duration '" + written + "' is out of range", makeSpan(start));
        return madeDuration("0");
    }
    return madeDuration(std::to_string(static_cast<std::int64_t>(product)));
}

// Only checks the literal. The token's text keeps its quotes and backslashes, and decoding is left
// to the reader of the token.
TokenKind TwcLexer::scanString(const Mark& start) {
    advance();  // opening quote
    while (!atEnd()) {
        const char c = peek();
        if (c == '"') {
            advance();
            return TokenKind::String;
        }
        // The break is not read, so the next skip sees it and the following line is scanned afresh
        // instead of as part of the string.
        if (c == '\n' || c == '\r') {
            addDiagnostic(602, "newline in string literal", makeSpan(start));
            return TokenKind::Error;
        }
        if (c == '\\') {
            // Marks the backslash, so that the diagnostic covers the two characters of the escape
            // and not the whole literal.
            const Mark escape = mark();
            advance();
            if (atEnd()) break;
            // Reading the escaped character here keeps an escaped quote from closing the literal.
            const char escaped = advance();
            if (escaped != '"' && escaped != '0' && escaped != '\\' && escaped != 'n' && escaped != 'r' &&
                escaped != 't') {
                addDiagnostic(603, std::string("unknown escape sequence '\\") + escaped + "'", makeSpan(escape));
            }
            continue;
        }
        advance();
    }
    addDiagnostic(601, "unclosed string literal", makeSpan(start));
    return TokenKind::Error;
}

// Leaves m_offset alone and returns it unchanged if no name character stands there.
std::uint64_t TwcLexer::identEnd() const {
    const char* const data = m_source.data();
    const char* const end = data + m_source.size();
    const char* at = data + m_offset;
    while (at != end && kIdentChar[static_cast<unsigned char>(*at)]) ++at;
    return static_cast<std::uint64_t>(at - data);
}

TokenKind TwcLexer::scanIdentOrKeyword(const Mark& start) {
    m_offset = identEnd();
    if (peek() == ':' && peekAt(1) == ':') {
        const char after = peekAt(2);
        // The part after the colons cannot start with a digit: "A::1" gives an Error token for
        // "A::" and then the number "1".
        if (m_offset + 2 < m_source.size() && isIdentStart(after)) {
            advance();
            advance();
            m_offset = identEnd();
            return TokenKind::Enum;
        }
        advance();
        advance();
        addDiagnostic(604, "incomplete enum qualifier '" + std::string(textSince(start)) + "', expected IDENT::IDENT",
                      makeSpan(start));
        return TokenKind::Error;
    }
    // Only a name without "::" is compared with the keywords, so a keyword's spelling may serve as
    // either half of an enum value.
    return keywordKind(textSince(start));
}

TokenKind TwcLexer::scanAnnotation(const Mark& start) {
    advance();  // '@'
    while (!atEnd() && isAnnotationChar(peek())) advance();
    // Drops the "@". A lone "@" leaves an empty name, which is reported as unknown like any other.
    const std::string_view name = textSince(start).substr(1);
    if (name == "name") return TokenKind::AtName;
    if (name == "define") return TokenKind::AtDefine;
    if (name == "pawn_path") return TokenKind::AtPawnPath;
    if (name == "ui") return TokenKind::AtUi;
    addDiagnostic(606, "unknown annotation '@" + std::string(name) + "'", makeSpan(start));
    return TokenKind::Error;
}

}  // namespace stvcc::twc
