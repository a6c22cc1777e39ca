// Lexer: turns the preprocessed line into tokens for the parser, with one token of
// push-back and the statement-indentation measurement.
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "stvcc/pawn/sc.h"

// Indexed by token - TK_FIRST, so the order must follow the token constants. The entries from ";"
// on are not matched by the scanner's index; they serve as names in messages.
const char* const sc_tokens[TK_LAST - TK_FIRST + 1] = {
    "*=", "/=", "%=", "+=", "-=", "<<=", ">>>=", ">>=", "&=", "^=", "|=", "||", "&&", "==", "!=", "<=", ">=", "<<",
    ">>>", ">>", "++", "--", "...", "..", "::", "assert", "break", "case", "const", "continue", "default", "defined",
    "do", "else", "exit", "for", "forward", "goto", "if", "native", "new", "operator", "public", "return", "sizeof",
    "sleep", "state", "static", "stock", "switch", "tagof", "while", "#assert", "#define", "#else", "#elseif",
    "#endif", "#endinput", "#error", "#file", "#if", "#ifdef", "#ifndef", "#include", "#line", "#pragma",
    "#tryinclude", "#undef", "#warning", ";", ",", ";", "[integer value]", "[rational value]", "[identifier]",
    "[label]", "[field/parameter reference]", "[string]", "[string]",
};

int _lextok;
cell _lexval;
char* _lexstr;
int _pushed;
// 1 when the current token is the first of its line; matchtoken uses it to end a statement without
// a semicolon.
int _lexnewline;
int pc_stmtindent;
// One bit for each character of the indentation, the first in bit 0, set for a tab. With
// pc_indentbits, the number of characters, it lets lex_adjusttabsize replay the indentation at
// another tab size.
std::uint64_t pc_indentmask;
int pc_indentbits;
int sc_allowtags;
int sc_labnum;

namespace {

bool isName(int c) {
    return alphanum(c) != 0;
}

// The text is cut at sLINEMAX characters, since _lexstr has room for that many and the final '\0'.
void setText(const char* text) {
    const std::size_t len = strnlen(text, sLINEMAX);
    std::memcpy(_lexstr, text, len);
    _lexstr[len] = '\0';
}

// The operators, keywords and directives of the token table grouped by their first byte, each
// group in table order (an operator that is a prefix of another comes after it there), with
// their lengths: a token is compared only with the entries that can match it.
struct TokenEntry {
    int token;
    std::size_t length;
};

struct TokenIndex {
    std::vector<TokenEntry> operators[256];
    std::vector<TokenEntry> words[256];

    // Both loops rely on the token constants being consecutive, operators first and then words and
    // directives. A new token must go inside the right range to be recognised.
    TokenIndex() {
        for (int i = TK_MUL_ASSIGN; i <= TK_SCOPE; ++i) add(operators, i);
        for (int i = TK_ASSERT; i <= TK_P_WARNING; ++i) add(words, i);
    }

    static void add(std::vector<TokenEntry> (&groups)[256], int token) {
        const char* text = sc_tokens[token - TK_FIRST];
        groups[static_cast<unsigned char>(text[0])].push_back({token, std::strlen(text)});
    }
};

const TokenIndex& tokenIndex() {
    static const TokenIndex index;
    return index;
}

// The first bytes are equal already (the entry was found by it); the rest is compared inline,
// as strncmp would (a token holds no '\0', so the text's end is a mismatch).
bool startsWithToken(const unsigned char* at, const TokenEntry& entry) {
    const char* token = sc_tokens[entry.token - TK_FIRST];
    for (std::size_t i = 1; i < entry.length; ++i)
        if (static_cast<char>(at[i]) != token[i])
            return false;
    return true;
}

// Measures the indentation of the first token of a line.
void measureIndent(const unsigned char* start, const unsigned char* end) {
    // column is the visual position and count the number of characters. With a tab size of 4, a
    // space and a tab give column 4, count 2 and a mask of binary 10.
    int column = 0, count = 0;
    pc_indentmask = 0;
    for (const unsigned char* p = start; p < end; ++p, ++count) {
        if (*p == '\t') {
            int tab = pc_tabsize > 0 ? pc_tabsize : 8;
            // A tab moves to the next multiple of the tab size, even from a column that is one
            // already.
            column = (column / tab + 1) * tab;
            if (count < 64) pc_indentmask |= std::uint64_t{1} << count;
        } else {
            ++column;
            // The 1 notes that a space was seen while no tab size was settled; lex_adjusttabsize
            // works in that state alone.
            if (pc_matchedtabsize == 0) pc_matchedtabsize = 1;
        }
    }
    pc_stmtindent = column;
    pc_indentbits = count;
}

// Reads one segment of a string literal into _lexstr at `out`; returns its flags
// (bit 0 raw, bit 1 packed) or -1 when the segment is unterminated.
int readSegment(int& out) {
    int flags = 0;
    // The control character makes a string raw only in front of an opening quote; a single quote
    // or back-quote must be doubled to count as one.
    if (*lptr == static_cast<unsigned char>(sc_ctrlchar) &&
        (lptr[1] == '"' || ((lptr[1] == '\'' || lptr[1] == '`') && lptr[2] == lptr[1]))) {
        flags |= RAWMODE;
        ++lptr;
    }
    bool packed = *lptr == '"';
    if (packed) {
        flags |= 2;
        ++lptr;
    } else {
        lptr += 2; // two single quotes or two back-quotes
    }
    for (;;) {
        // A segment cannot run past its line. The caller gets -1 and reports the error, with the
        // characters read so far counted in out.
        if (*lptr == '\0' || *lptr == '\n') return -1;
        if (packed && *lptr == '"') {
            ++lptr;
            break;
        }
        if (!packed && lptr[0] == '\'' && lptr[1] == '\'') {
            lptr += 2;
            break;
        }
        if (*lptr == 7) { // continuation marker
            ++lptr;
            continue;
        }
        // Keeps the last place of the buffer free for the '\0' that lexString adds.
        if (out >= sLINEMAX) return -1;
        // An escape is copied as it stands, control character and next character together, so that
        // an escaped quote does not end the segment. It is translated when the string goes to the
        // literal queue.
        if ((flags & RAWMODE) == 0 && *lptr == static_cast<unsigned char>(sc_ctrlchar) && lptr[1] != '\0') {
            _lexstr[out++] = static_cast<char>(*lptr++);
            if (out >= sLINEMAX) return -1;
        }
        _lexstr[out++] = static_cast<char>(*lptr++);
    }
    return flags;
}

// Only looks ahead. A lone single quote or back-quote does not count, as it opens a character
// constant: ''ab'' is a string, 'a' is not.
bool startsString(const unsigned char* p) {
    if (*p == static_cast<unsigned char>(sc_ctrlchar)) ++p;
    return *p == '"' || ((*p == '\'' || *p == '`') && p[1] == *p);
}

// Control characters are blanks; so is the byte 127, unless it is the end marker of
// the directive expression being compiled.
void skipBlanks() {
    while (*lptr != '\0' && (*lptr <= ' ' || (*lptr == 127 && lptr != exprmarker))) ++lptr;
}

// Moves to the next text of the input, reading further lines; false at the end.
bool nextText() {
    // preprocess replaces the line and may reach the end of the input or the forced end of an
    // expression; both count as no more text.
    skipBlanks();
    while (*lptr == '\0') {
        preprocess();
        if (!freading || lptr == term_expr) return false;
        skipBlanks();
    }
    return true;
}

// Joins segments linked by "..." into one string in _lexstr, then adds it to the literal queue.
// Scanning a string thus changes the queue even if the token is later pushed back.
int lexString() {
    int out = 0;
    int firstflags = readSegment(out);
    if (firstflags < 0) {
        error(37);
        _lexstr[out] = '\0';
        while (*lptr != '\0') ++lptr;
        // After an unterminated segment the text read so far still becomes a packed string, so
        // that the parser gets a string token.
        firstflags = 2;
    } else {
        for (;;) {
            skipBlanks();
            if (!scanellipsis(lptr)) break;
            // The ellipsis may stand on a later line, so the input has to move there before its
            // three characters are skipped.
            if (!nextText()) break;
            lptr += 3; // "..."
            if (!nextText() || !startsString(lptr)) {
                error(37);
                break;
            }
            int flags = readSegment(out);
            if (flags < 0) {
                error(37);
                while (*lptr != '\0') ++lptr;
                break;
            }
            // Segments that differ in raw or packed form are reported, but joined all the same;
            // the first one's flags decide how the whole text is stored.
            if (flags != firstflags) error(238);
        }
        _lexstr[out] = '\0';
    }
    // The value of a string token is its start in the literal queue, so it must be taken before
    // the characters are added.
    _lexval = litidx;
    const auto* text = reinterpret_cast<const unsigned char*>(_lexstr);
    if ((firstflags & 2) != 0) {
        packedstring(text, firstflags & RAWMODE);
        return TK_PACKSTRING;
    }
    unpackedstring(text, firstflags & RAWMODE);
    return TK_STRING;
}

int lexCharacter() {
    ++lptr; // the opening quote
    // litchar moves lptr past the character, which leaves it on the closing quote of a well-formed
    // constant.
    _lexval = litchar(&lptr, UTF8MODE);
    if (*lptr == '\'') {
        ++lptr;
    } else {
        // With more than one character between the quotes, scanning goes on after the next quote
        // of the line. Without such a quote lptr stays where it is.
        const unsigned char* close = reinterpret_cast<const unsigned char*>(std::strchr(reinterpret_cast<const char*>(lptr), '\''));
        if (close != nullptr) {
            error(withNotice(27, 2));
            lptr = close + 1;
        } else {
            error(27);
        }
    }
    return TK_NUMBER;
}

int lexName() {
    int tok = TK_SYMBOL;
    if (*lptr == '.') {
        tok = TK_FIELD;
        ++lptr;
    }
    const unsigned char* start = lptr;
    while (isName(*lptr)) ++lptr;
    std::size_t len = static_cast<std::size_t>(lptr - start);
    // A long name is cut to sNAMEMAX characters, but lptr is past all of it, so the rest does not
    // come back as another token.
    std::size_t keep = len > static_cast<std::size_t>(sNAMEMAX) ? sNAMEMAX : len;
    std::memcpy(_lexstr, start, keep);
    _lexstr[keep] = '\0';
    if (len > static_cast<std::size_t>(sNAMEMAX)) error(200, _lexstr, sNAMEMAX);
    if (tok == TK_FIELD) return tok;
    if (std::strcmp(_lexstr, "@") == 0) return '@';
    // A single colon after a name makes it a label or tag and is consumed with it; "::" is left
    // for the operator. With tags off the colon stays, and a name known as a tag is reported. A
    // lone "_" is tested later, so "_:" can still be a tag.
    if (*lptr == ':' && lptr[1] != ':') {
        if (sc_allowtags) {
            ++lptr;
            return TK_LABEL;
        }
        if (find_constval(&tagname_tab, _lexstr, -1) != nullptr) error(81, _lexstr);
    }
    if (std::strcmp(_lexstr, "_") == 0) return '_';
    return tok;
}

}  // namespace

// Resets the scanning state in both modes. With releaseonly the buffers are freed and their
// pointers cleared, so a later call can allocate them again; otherwise existing buffers are kept.
// Returns 0 when memory runs out.
int lexinit(int releaseonly) {
    stkidx_reset();
    iflevel = 0;
    skiplevel = 0;
    icomment = 0;
    _pushed = 0;
    _lexnewline = 0;
    pc_indentmask = 0;
    pc_indentbits = 0;
    if (releaseonly) {
        std::free(srcline);
        srcline = nullptr;
        std::free(_lexstr);
        _lexstr = nullptr;
        lptr = nullptr;
        return 1;
    }
    if (srcline == nullptr) srcline = static_cast<unsigned char*>(std::malloc(sLINEMAX + 1));
    if (_lexstr == nullptr) _lexstr = static_cast<char*>(std::malloc(sLINEMAX + 1));
    if (srcline == nullptr || _lexstr == nullptr) return 0;
    // An empty line with lptr at its start makes the first scan fetch a line through preprocess.
    srcline[0] = '\0';
    _lexstr[0] = '\0';
    lptr = srcline;
    return 1;
}

// Scans one token from lptr, trying operators, words, numbers, names, strings and characters in
// turn, and leaves the result in the globals as well as the arguments. Returns 0 at the end of the
// input.
int lex_scan(cell* lexvalue, char** lexsym) {
    _lextok = 0;
    _lexval = 0;
    _lexstr[0] = '\0';
    *lexvalue = 0;
    *lexsym = _lexstr;
    if (!freading) return 0;
    if (lptr == nullptr) lptr = srcline;

    // A token also starts a line when the line was fetched before this call and nothing of it has
    // been read yet.
    bool newline = lptr == srcline;
    skipBlanks();
    while (*lptr == '\0') {
        // A directive's expression ends at its marker: a parser that stepped over the
        // marker (skipping tokens after an error) must not read the lines below.
        if (exprmarker != nullptr && lptr == exprmarker + 1) return _lextok = TK_ENDEXPR;
        // After the forced end of an expression, preprocess runs the waiting directive.
        preprocess();
        if (!freading) return 0;
        if (lptr == term_expr) return _lextok = TK_ENDEXPR;
        newline = true;
        skipBlanks();
    }
    // Directives run while preprocessing use the lexer too: start this token afresh.
    _lextok = 0;
    _lexval = 0;
    _lexstr[0] = '\0';
    _pushed = 0;
    _lexnewline = newline ? 1 : 0;
    if (newline) measureIndent(srcline, lptr);

    const unsigned char* tokstart = lptr;
    // Multi-character operators, in table order.
    const TokenIndex& index = tokenIndex();
    // The first match wins, so ">>>=" must be tried before ">>>" and ">>". The byte is unsigned
    // and always fits the 256 groups.
    for (const TokenEntry& entry : index.operators[*lptr]) {
        if (startsWithToken(lptr, entry)) {
            lptr += entry.length;
            setText(sc_tokens[entry.token - TK_FIRST]);
            _lextok = entry.token;
            break;
        }
    }
    // Keywords and directives.
    if (_lextok == 0) {
        for (const TokenEntry& entry : index.words[*lptr]) {
            // A word must end where the entry ends: "format" is not "for", and "#ifdef" is not
            // "#if" followed by a name.
            if (startsWithToken(lptr, entry) && !isName(lptr[entry.length])) {
                lptr += entry.length;
                setText(sc_tokens[entry.token - TK_FIRST]);
                _lextok = entry.token;
                errorset(0, 0);
                break;
            }
        }
    }
    if (_lextok == 0) {
        cell value = 0;
        // A length of 0 means that this form does not fit, so a rational is tried next; a negative
        // one means a malformed number.
        int len = std::isdigit(*lptr) ? scan_number(lptr, &value) : 0;
        if (len == 0 && std::isdigit(*lptr)) {
            len = scan_rational(lptr, &value);
            if (len > 0) {
                _lextok = TK_RATIONAL;
                _lexval = value;
                lptr += len;
            }
        } else if (len > 0) {
            _lextok = TK_NUMBER;
            _lexval = value;
            lptr += len;
        }
        // Takes the whole malformed word, so that its tail gives no further errors, and returns
        // the number 0. A dot belongs to it only before a digit: "12ab..3" stops at the "..".
        if (_lextok == 0 && len < 0) {
            const unsigned char* start = lptr;
            while (isName(*lptr) || *lptr == '\'' || *lptr == '.') {
                if (*lptr == '.' && !std::isdigit(lptr[1])) break;
                ++lptr;
            }
            std::size_t textlen = static_cast<std::size_t>(lptr - start);
            if (textlen > 63) textlen = 63;
            char text[64];
            std::memcpy(text, start, textlen);
            text[textlen] = '\0';
            error(92, text);
            _lextok = TK_NUMBER;
            _lexval = 0;
        }
    }
    if (_lextok == 0) {
        if (alpha(*lptr) || (*lptr == '.' && alpha(lptr[1]))) {
            _lextok = lexName();
        } else if (startsString(lptr)) {
            // Strings are tested before characters because two single quotes open a string while
            // one opens a character.
            _lextok = lexString();
        } else if (*lptr == '\'' || *lptr == '`') {
            _lextok = lexCharacter();
        } else {
            // A character that nothing else claims is its own token, with its byte as the code.
            _lextok = *lptr++;
            _lexstr[0] = static_cast<char>(_lextok);
            _lexstr[1] = '\0';
            if (_lextok == ';') errorset(0, 0);
        }
    }
    if (pc_docexpr) {
        // Hands over the token's source text, not its value. When the copy cannot be allocated,
        // the text is left out and the token is returned as usual.
        std::size_t len = static_cast<std::size_t>(lptr - tokstart);
        char* text = static_cast<char*>(std::malloc(len + 1));
        if (text != nullptr) {
            std::memcpy(text, tokstart, len);
            text[len] = '\0';
            insert_autolist(text);
            std::free(text);
        }
    }
    *lexvalue = _lexval;
    *lexsym = _lexstr;
    return _lextok;
}

// Forgets a pushed-back token and, with clreol, the rest of the line. At term_expr the pointer
// stays put, or the forced end of the expression would be lost.
void lexclr(int clreol) {
    _pushed = 0;
    if (clreol && lptr != nullptr && lptr != term_expr) {
        while (*lptr != '\0') ++lptr;
    }
}

// A string looked at this way is already in the literal queue, so a caller that needs its start
// must note litidx before the look.
int lexpeek() {
    cell val;
    char* str;
    int tok = lex(&val, &str);
    lexpush();
    return tok;
}

// Changes the current token without reading; _lexval stays, and so does the text when str is null.
void lexsettoken(int token, const char* str) {
    _lextok = token;
    if (str != nullptr) setText(str);
}

int tokeninfo(cell* val, char** str) {
    *val = _lexval;
    *str = _lexstr;
    return _lextok;
}

// Returns 1 when the token was there and is consumed, 0 when it was not, and 2 for an end of
// statement implied by a new line. In the last two cases the token read is pushed back.
int matchtoken(int token) {
    cell val;
    char* str;
    int tok = lex(&val, &str);
    if (tok == token || (token == TK_TERM && (tok == ';' || tok == TK_ENDEXPR)) ||
        (token == TK_SEPARATOR && tok == ','))
        return 1;
    // With optional semicolons, in "a = 1" followed by "b = 2" on the next line, the "b" ends the
    // first statement and is still the next token.
    if ((token == TK_TERM || token == TK_SEPARATOR) && !sc_needsemicolon && (_lexnewline || !freading)) {
        lexpush();
        return 2;
    }
    lexpush();
    return 0;
}

int needtoken(int token) {
    int result = matchtoken(token);
    if (result != 0) return result;
    char expected[64], found[64];
    // Codes below 256 are plain characters; the others have their name in the token table.
    if (token < 256) std::snprintf(expected, sizeof expected, "%c", token);
    else std::snprintf(expected, sizeof expected, "%s", sc_tokens[token - TK_FIRST]);
    cell val;
    char* str;
    // The token that failed to match was pushed back, but its kind, value and text are still in
    // the globals.
    int tok = tokeninfo(&val, &str);
    if (tok == 0 && !freading) std::snprintf(found, sizeof found, "-end of file-");
    else if (tok < 256 && tok > 0) std::snprintf(found, sizeof found, "%c", tok);
    else if (tok == TK_SYMBOL) std::snprintf(found, sizeof found, "%s", str);
    else if (tok == TK_NUMBER) std::snprintf(found, sizeof found, "%d", static_cast<int>(val));
    else if (tok >= TK_FIRST && tok <= TK_LAST) std::snprintf(found, sizeof found, "%s", sc_tokens[tok - TK_FIRST]);
    else std::snprintf(found, sizeof found, "-end of file-");
    // The literal queue is emptied before the error is reported.
    litidx = 0;
    error(1, expected, found);
    return 0;
}

// Overwrites the indentation globals of the current statement with those of the given text.
void lex_fetchindent(const unsigned char* start, const unsigned char* end) {
    measureIndent(start, end);
}

// Looks for a tab size that explains the expected column and returns 1 when it sets one. Success
// stores a size of 2 or more in pc_matchedtabsize, which the first test then turns away until that
// is reset.
int lex_adjusttabsize(int expectedcolumn) {
    if (sc_status != 1 || pc_indentbits > 32 || pc_matchedtabsize != 1 || expectedcolumn == pc_stmtindent) return 0;
    std::uint64_t mask = pc_indentbits >= 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << pc_indentbits) - 1);
    // Without tabs the column itself suggests the size, largest divisor first: 12 gives 4, 6 gives
    // 3, and 10 gives nothing.
    if ((pc_indentmask & mask) == 0) {
        int column = pc_stmtindent;
        if (column > 16) return 0;
        int size;
        if (column % 8 == 0) size = 8;
        else if (column % 4 == 0) size = 4;
        else if (column % 3 == 0) size = 3;
        else if (column == 2) size = 2;
        else return 0;
        pc_tabsize = pc_matchedtabsize = size;
        return 1;
    }
    // With tabs, each size is replayed over the mask until the column fits. A tab and a space with
    // 5 expected give 3 at size 2, 4 at size 3 and 5 at size 4, so 4 is taken.
    for (int size = 2; size <= 8; ++size) {
        int column = 0;
        for (int i = 0; i < pc_indentbits; ++i) {
            if ((pc_indentmask >> i) & 1) column = (column / size + 1) * size;
            else ++column;
        }
        if (column == expectedcolumn) {
            pc_tabsize = pc_matchedtabsize = size;
            pc_stmtindent = expectedcolumn;
            return 1;
        }
    }
    return 0;
}

// Numbers rise by one per call, and lexinit does not restart them.
int getlabel() {
    return sc_labnum++;
}

// The result is a static buffer that the next call overwrites, so it has to be written out or
// copied first.
const char* itoh(ucell val) {
    static char itohstr[17];
    // Every operand of the generated code passes through here: two digits at a time.
    static constexpr auto kPairs = [] {
        std::array<char, 512> pairs{};
        for (int byte = 0; byte < 256; ++byte) {
            pairs[static_cast<std::size_t>(2 * byte)] = "0123456789abcdef"[byte >> 4];
            pairs[static_cast<std::size_t>(2 * byte + 1)] = "0123456789abcdef"[byte & 0xF];
        }
        return pairs;
    }();
    const int digits = itoh_digits();
    int i = digits;
    // Fills from the right, one byte of the value at a time, and keeps leading zeros: 0x1F with 8
    // digits gives "0000001f". An odd digit count leaves one place for the step below.
    for (; i >= 2; i -= 2, val >>= 8)
        std::memcpy(itohstr + i - 2, &kPairs[static_cast<std::size_t>(2 * (val & 0xFF))], 2);
    if (i == 1)
        itohstr[0] = "0123456789abcdef"[val & 0xF];
    itohstr[digits] = '\0';
    return itohstr;
}
