// Text macros: #define and the substitution applied to every line before the
// lexer sees it.
#include <cstdlib>
#include <cstring>
#include <string>

#include "stvcc/pawn/sc.h"

namespace {

// Substitutions rescan their replacement; a macro that reproduces itself would do
// so forever. This bounds the substitutions of one line, and more tightly those
// that make no progress: the scan stays in place and the line does not shrink.
constexpr int kMaxSubstitutionsPerLine = 2048;
constexpr int kMaxSubstitutionsInPlace = 256;

bool isQuote(unsigned char c) {
    return c == '"' || c == '\'';
}

// Skips a string or character literal starting at p (a quote, or the control
// character and a quote); returns the position after it.
const unsigned char* skipLiteral(const unsigned char* p) {
    // The flag makes litchar step through the literal by the right rules: in a plain string an
    // escaped quote counts as one character and does not end the literal, while after a leading
    // control character escapes have no meaning and the next matching quote ends it.
    int flags = 0;
    if (*p == static_cast<unsigned char>(sc_ctrlchar) && isQuote(p[1])) {
        flags = RAWMODE;
        ++p;
    }
    unsigned char quote = *p++;
    while (*p != '\0' && *p != quote) litchar(&p, flags);
    // An unterminated literal stops on the line's terminator, which must not be stepped over.
    if (*p == quote) ++p;
    return p;
}

bool startsLiteral(const unsigned char* p) {
    return isQuote(*p) || (*p == static_cast<unsigned char>(sc_ctrlchar) && isQuote(p[1]));
}

// Skips a bracketed group, counting nested brackets of the same kind.
const unsigned char* skipGroup(const unsigned char* p) {
    unsigned char open = *p;
    unsigned char close = open == '(' ? ')' : open == '[' ? ']' : '}';
    int nest = 0;
    while (*p != '\0') {
        // A bracket inside a literal does not count, so the group (")") ends at its last character
        // and not at the quoted bracket.
        if (startsLiteral(p)) {
            p = skipLiteral(p);
            continue;
        }
        if (*p == open) {
            ++nest;
        } else if (*p == close) {
            if (--nest == 0) return p + 1;
        }
        ++p;
    }
    // A group that is never closed takes the rest of the line.
    return p;
}

// The newline is kept because matchPattern accepts it as the end of a statement when semicolons
// are optional.
void skipWhite(const unsigned char*& s) {
    while (*s != '\0' && *s <= ' ' && *s != '\n') ++s;
}

struct Match {
    std::string args[10];
    // Kept apart from the text because an argument may be empty: "f()" against "f(%1)" captures an
    // empty string, which expand must tell from a parameter that the pattern does not have.
    bool captured[10] = {};
    std::size_t length = 0; // characters of the line taken by the match
};

// Compares the line with a macro pattern from just behind the name, which the caller has already
// looked up. A failed match may leave some arguments filled in, so m is only meaningful when the
// result is true.
bool matchPattern(const unsigned char* text, const char* pattern, int prefixlen, Match& m) {
    const unsigned char* s = text + prefixlen;
    const auto* p = reinterpret_cast<const unsigned char*>(pattern) + prefixlen;
    unsigned char prev = prefixlen > 0 ? static_cast<unsigned char>(pattern[prefixlen - 1]) : 0;
    while (*p != '\0' && *s != '\0') {
        if (*p == '%') {
            if (p[1] < '0' || p[1] > '9') return false;
            int n = p[1] - '0';
            p += 2;
            const unsigned char* e = s;
            // An argument runs up to the pattern character that follows its parameter, looked for
            // outside literals and brackets. With "f(%1,%2)" and the text "f(g(1,2),3)", the inner
            // comma is skipped with its group, giving "g(1,2)" and "3".
            while (*e != '\0' && *e != '\n' && (*p == '\0' || *e != *p)) {
                if (startsLiteral(e)) e = skipLiteral(e);
                else if (*e == '(' || *e == '[' || *e == '{') e = skipGroup(e);
                else ++e;
            }
            m.args[n].assign(reinterpret_cast<const char*>(s), static_cast<std::size_t>(e - s));
            m.captured[n] = true;
            s = e;
            if (*p == '\0') break;
            if (*s == *p) {
                ++s;
                prev = *p++;
            } else if (*s == '\n' && *p == ';' && p[1] == '\0' && !sc_needsemicolon) {
                // The newline stands in for the final semicolon and is not taken, so it stays on
                // the line.
                prev = *p++;
            } else {
                return false;
            }
        } else if (*p == ';' && p[1] == '\0' && !sc_needsemicolon) {
            skipWhite(s);
            // The semicolon is only checked here, not taken: it remains on the line behind the
            // replacement.
            if (*s != ';' && *s != '\0' && *s != '\n') return false;
            prev = *p++;
        } else {
            // Blanks in the text are allowed before punctuation, so "f (1)" fits "f(%1)". They are
            // not allowed before a letter or digit, nor between two equal characters: "= =" does
            // not fit "==".
            if (!alphanum(*p) && *p != prev) skipWhite(s);
            const unsigned char* q = p;
            cell ch = litchar(&q, 0);
            if (ch != *s) return false;
            prev = *p;
            p = q;
            ++s;
        }
    }
    // A pattern that ends in a letter or digit must not stop in the middle of a longer word:
    // "f(%1)x" does not match "f(1)xy".
    if (*p == '\0' && alphanum(prev) && alphanum(*s)) return false;
    m.length = static_cast<std::size_t>(s - text);
    return true;
}

// Builds the replacement text. Parameters between double quotes are copied as written; elsewhere
// "%1" becomes the argument and "#%1" the argument in double quotes, so abc turns into "abc".
std::string expand(const char* substitution, const Match& m) {
    std::string out;
    bool inquote = false;
    for (const char* p = substitution; *p != '\0';) {
        if (*p == '"') {
            inquote = !inquote;
            out.push_back(*p++);
            continue;
        }
        bool stringize = p[0] == '#' && p[1] == '%' && p[2] >= '0' && p[2] <= '9';
        bool plain = p[0] == '%' && p[1] >= '0' && p[1] <= '9';
        if (!inquote && (stringize || plain)) {
            int n = stringize ? p[2] - '0' : p[1] - '0';
            int width = stringize ? 3 : 2;
            if (!m.captured[n]) {
                error(236);
                out.append(p, static_cast<std::size_t>(width));
            } else if (stringize) {
                out.push_back('"');
                out += m.args[n];
                out.push_back('"');
            } else {
                out += m.args[n];
            }
            inquote = false;
            p += width;
            continue;
        }
        out.push_back(*p++);
    }
    return out;
}

}  // namespace

// Rewrites the line in place, so the buffer must have room for sLINEMAX characters and the
// terminator. Literals are stepped over, and names are looked up whole: a macro "ab" is not found
// within "abc".
void substallpatterns(unsigned char* line) {
    // With no macro defined, only the scan over literals can act here (it reports a faulty
    // escape), and no literal starts on a line without a quote: most lines need no walk.
    if (substpair.next == nullptr && std::strpbrk(reinterpret_cast<const char*>(line), "\"'") == nullptr)
        return;
    unsigned char* start = line;
    int budget = kMaxSubstitutionsPerLine;
    int inPlace = 0;
    const unsigned char* lastStart = nullptr;
    std::size_t lastLength = 0;
    while (*start != '\0') {
        if (startsLiteral(start)) {
            start = const_cast<unsigned char*>(skipLiteral(start));
            continue;
        }
        if (!alpha(*start)) {
            ++start;
            continue;
        }
        unsigned char* end = start;
        while (alphanum(*end)) ++end;
        int namelen = static_cast<int>(end - start);
        if (namelen == 7 && std::strncmp(reinterpret_cast<char*>(start), "defined", 7) == 0 &&
            (*end == '\0' || *end <= ' ')) {
            // The operand of "defined" is never substituted.
            while (*end != '\0' && (*end <= ' ' || *end == '(')) ++end;
            while (alphanum(*end)) ++end;
            start = end;
            continue;
        }
        stringpair_t* subst = find_subst(reinterpret_cast<char*>(start), namelen);
        if (subst == nullptr) {
            start = end;
            continue;
        }
        Match m;
        // When the name fits but the rest does not, only the name is passed over, so macros among
        // the text behind it are still substituted.
        if (!matchPattern(start, subst->first, subst->matchlength, m)) {
            start = end;
            continue;
        }
        std::string replacement = expand(subst->second, m);
        std::size_t linelen = std::strlen(reinterpret_cast<char*>(line));
        // The match lies within the line, so the unsigned subtraction cannot wrap. The check comes
        // before any byte is moved, and a line that would grow too long keeps this name
        // unsubstituted.
        if (linelen - m.length + replacement.size() > static_cast<std::size_t>(sLINEMAX)) {
            error(75);
            start = end;
            continue;
        }
        const std::size_t newLength = linelen - m.length + replacement.size();
        // A substitution at the same place still counts as progress if the line got shorter than
        // after the previous one, for instance 12 characters down to 10; the in-place count then
        // starts again from zero.
        const bool progress = start != lastStart || newLength < lastLength;
        inPlace = progress ? 0 : inPlace + 1;
        lastStart = start;
        lastLength = newLength;
        if (--budget < 0 || inPlace > kMaxSubstitutionsInPlace) {
            error(75);
            return;
        }
        std::size_t tail = linelen - static_cast<std::size_t>(start - line) - m.length;
        // The tail moves first, since a longer replacement would overwrite it; the extra byte
        // carries the terminator along.
        std::memmove(start + replacement.size(), start + m.length, tail + 1);
        std::memcpy(start, replacement.data(), replacement.size());
        // rescan the replacement at the same place
    }
}

// Reads the pattern and then the substitution from lptr, and leaves lptr at the end of the line on
// both exits, including the one for a bad name.
int define_macro() {
    while (*lptr != '\0' && *lptr <= ' ') ++lptr;
    std::string pattern;
    while (*lptr != '\0' && *lptr > ' ' && *lptr != '[') {
        // Escapes are decoded here, so a numeric escape such as 91 can put a "[" into the pattern,
        // where a plain one would end it.
        cell c = litchar(&lptr, 0);
        pattern.push_back(static_cast<char>(c));
    }
    // substallpatterns looks for macros only where a name can start, so a pattern with any other
    // first character could never be found.
    if (pattern.empty() || !alpha(static_cast<unsigned char>(pattern[0]))) {
        error(74);
        while (*lptr != '\0') ++lptr;
        return 5;
    }
    // A parameter at the very end has no following character to stop at and is dropped: "f(%1)%2"
    // is stored as "f(%1)".
    if (pattern.size() >= 2 && pattern[pattern.size() - 2] == '%' && pattern.back() >= '0' && pattern.back() <= '9')
        pattern.resize(pattern.size() - 2);
    while (*lptr != '\0' && *lptr <= ' ') ++lptr;
    std::string substitution;
    if (*lptr == '[') {
        ++lptr;
        // The opening bracket is already counted, so inner pairs are kept as text: "[a[1]]" gives
        // "a[1]".
        int nest = 1;
        bool closed = false;
        for (;;) {
            while (*lptr != '\0') {
                if (*lptr == '[') {
                    ++nest;
                } else if (*lptr == ']') {
                    if (--nest == 0) {
                        closed = true;
                        ++lptr;
                        break;
                    }
                }
                substitution.push_back(static_cast<char>(*lptr++));
            }
            if (closed || !freading) break;
            // The substitution goes on on the next line.
            std::ptrdiff_t offset = lptr - srcline;
            std::size_t oldlen = std::strlen(reinterpret_cast<char*>(srcline));
            readline(srcline, 1);
            // An unchanged length means that nothing was added; without this exit the loop would
            // never end.
            if (!freading || std::strlen(reinterpret_cast<char*>(srcline)) == oldlen) break;
            stripcom(srcline + oldlen);
            lptr = srcline + offset;
        }
        if (!closed) {
            error(1, "]", "-end of line-");
        } else {
            while (*lptr != '\0' && *lptr <= ' ') ++lptr;
            if (*lptr != '\0') error(38);
        }
        while (!substitution.empty() && static_cast<unsigned char>(substitution.back()) <= ' ') substitution.pop_back();
        // The stored text has to stay on one line: a newline in it would end an argument early
        // when matchPattern scans the replacement.
        for (char& c : substitution)
            if (c == '\n' || c == '\r' || c == 7) c = ' ';
    } else {
        substitution.assign(reinterpret_cast<const char*>(lptr));
        while (!substitution.empty() && static_cast<unsigned char>(substitution.back()) <= ' ') substitution.pop_back();
    }
    while (*lptr != '\0') ++lptr;

    // The leading name is the lookup key, for example 2 characters for "SQ(%1)".
    int prefixlen = 0;
    while (alphanum(static_cast<unsigned char>(pattern[prefixlen]))) ++prefixlen;
    if (stringpair_t* old = find_subst(pattern.c_str(), prefixlen); old != nullptr) {
        // Repeating an identical definition is silent. Either way the old entry is deleted before
        // the new one goes in, and it must not be read after that.
        if (pattern != old->first || substitution != old->second) error(201, pattern.c_str());
        delete_subst(pattern.c_str(), prefixlen);
    }
    insert_subst(pattern.c_str(), substitution.c_str(), prefixlen);
    return 5;
}
