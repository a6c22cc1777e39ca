// Preprocessor: delivers the program to the lexer one logical line at a time,
// joining continuation lines, blanking comments, running directives and applying
// the text macros.
#include <cstdlib>
#include <cstring>
#include <string>

#include "stvcc/pawn/sc.h"

// Feeds the lexer through srcline and lptr. preprocess repeats three steps until a line has
// something for the lexer or the input ends: readline joins physical lines, stripcom blanks
// comments in place and gathers documentation, and classify runs directives or applies macros. A
// comment may span lines, so its state stays in icomment and docpiece between calls. When a
// directive arrives while an expression is pending, lptr is set to term_expr, whose address tells
// the next call to classify the kept line again instead of reading a new one.
unsigned char* srcline;
const unsigned char* lptr;
const unsigned char term_expr[] = "";
const unsigned char* exprmarker;
int freading;
short iflevel;
short skiplevel;
short icomment;
unsigned char ifstack[sSTKMAX];
int indent_nowarn;

namespace {

// A directive line that ended a pending expression is classified once more
// afterwards; this keeps it from ending the expression a second time.
bool reclassifying;

// Documentation comments: the piece of a "/** ... */" block being collected, and
// whether the previous line was a "///" line (consecutive ones form one block).
std::string docpiece;
bool prevDocLine;

// White space ends a piece once it holds 100 characters; text with no blank from there on is cut
// at 139.
constexpr std::size_t kDocPieceMax = 139;
constexpr std::size_t kDocPieceBreak = 100;

void storeDocPiece() {
    while (!docpiece.empty() && docpiece.back() == ' ') docpiece.pop_back();
    if (!docpiece.empty()) insert_docstring(docpiece.c_str(), 1);
    docpiece.clear();
}

// Collects one character of a documentation block comment: long text is split
// at white space, and a piece never grows past its limit.
void collectDocChar(unsigned char c) {
    bool blank = c <= ' ';
    if (blank && docpiece.size() >= kDocPieceBreak) {
        storeDocPiece();
        return;
    }
    docpiece.push_back(blank ? ' ' : static_cast<char>(c));
    if (docpiece.size() >= kDocPieceMax) storeDocPiece();
}

// Documentation met outside a function first goes to the program as a whole.
void attachPendingDocumentation() {
    if (curfunc == nullptr && get_docstring(0) != nullptr) sc_attachdocumentation(nullptr, 0);
}

bool blankOrEnd(unsigned char c) {
    return c <= ' ';   // the terminating zero included
}

void setLineConstant() {
    if (symbol_t* sym = findglb("__line", 0); sym != nullptr && sym->kind == K_CONSTEXPR) sym->address = pc_curline;
}

void skipBlanksIn(const unsigned char*& p) {
    while (*p != '\0' && *p <= ' ') ++p;
}

// Returns 0 for text to compile, 1 to end a pending expression, 2 for an empty line, 3 for a
// skipped one, and otherwise the directive's own code. preprocess reads on for codes above 1.
int classify() {
    if (*lptr == '\0') return 2;
    if (*lptr != '#') {
        if (is_skipping()) return 3;
        substallpatterns(srcline);
        lptr = srcline;
        return 0;
    }
    indent_nowarn = 1;
    lexclr(0);
    int idx;
    cell cidx;
    // When semicolons are optional, a directive may follow an expression that is still open.
    // stgget succeeds only while staging, which tells that this is so: the lexer first gets an
    // empty line, and the directive waits in srcline for the next call.
    if (!reclassifying && !sc_needsemicolon && stgget(&idx, &cidx)) {
        lptr = term_expr;
        reclassifying = true;
        return 1;
    }
    reclassifying = false;
    return directive();
}

void writeListing(int code) {
    if (sc_status != 1 || !sc_listing || !freading || outf == nullptr) return;
    if (code != 0 && code != 2 && code != 7) return;
    listline++;
    // If listline was 4 and pc_curline is now 7, the expected 5 does not match, so a line
    // directive for 7 goes out before the text.
    if (listline != pc_curline) {
        listline = pc_curline;
        setlinedirect(pc_curline);
    }
    if (code == 2) {
        pc_writeasm(outf, "\n");
    } else {
        pc_writeasm(outf, reinterpret_cast<const char*>(srcline));
        std::size_t len = std::strlen(reinterpret_cast<const char*>(srcline));
        if (len == 0 || srcline[len - 1] != '\n') pc_writeasm(outf, "\n");
    }
}

}  // namespace

bool is_skipping() {
    // Levels count from one, so level 1 reads ifstack[0]; the bounds test keeps the index inside
    // the array.
    return skiplevel > 0 && skiplevel <= sSTKMAX && (ifstack[skiplevel - 1] & 0x01) != 0;
}

void preprocess_reset() {
    reclassifying = false;
    docpiece.clear();
    prevDocLine = false;
    exprmarker = nullptr;
}

void readline(unsigned char* line, int append) {
    // srcline still holds the directive that ended an expression, and reading now would overwrite
    // it.
    if (lptr == term_expr) return;
    int room = sLINEMAX;
    if (append) {
        std::size_t len = std::strlen(reinterpret_cast<char*>(line));
        room -= static_cast<int>(len);
        line += len;
    }
    bool continuation = false;
    bool firstread = true;
    do {
        // This is a loop because the file returned to may itself be at its end.
        while (inpf == nullptr || pc_eofsrc(inpf)) {
            if (continuation) error(49);
            else if (append && firstread) error(1, "]", "-end of file-");
            if (!leave_sourcefile()) {
                freading = 0;
                *line = '\0';
                if (iflevel > 0) error(1, "#endif", "-end of file-");
                else if (icomment != 0) error(1, "*/", "-end of file-");
                return;
            }
        }
        if (room <= 1 || pc_readsrc(inpf, line, room + 1) == nullptr) {
            *line = '\0';
        } else if (continuation) {
            unsigned char* p = line;
            while (*p >= 1 && *p <= ' ') ++p;
            if (p != line) std::memmove(line, p, std::strlen(reinterpret_cast<char*>(p)) + 1);
        }
        firstread = false;
        std::size_t len = std::strlen(reinterpret_cast<char*>(line));
        unsigned char* eol = reinterpret_cast<unsigned char*>(std::strchr(reinterpret_cast<char*>(line), '\n'));
        // Text without a line feed, while the file still goes on, means that the line did not fit
        // in the room left.
        if (eol == nullptr && !pc_eofsrc(inpf) && len > 0) error(75);
        if (eol == nullptr) eol = reinterpret_cast<unsigned char*>(std::strchr(reinterpret_cast<char*>(line), '\r'));
        continuation = false;
        if (eol != nullptr && eol != line) {
            unsigned char* p = eol - 1;
            while (p > line && *p <= ' ') --p;
            // Blanks behind the backslash do not matter. For ab, a space, a backslash and a line
            // feed, p stops at index 3: the marker goes there, the zero to index 4, and len
            // becomes 4, so the next line is read in right behind the marker.
            if (*p == '\\') {
                *p = 7; // continuation marker for stripcom
                p[1] = '\0';
                len = static_cast<std::size_t>(p + 1 - line);
                continuation = true;
            }
        }
        // Counts physical lines: a logical line joined from three of them moves pc_curline by 3.
        pc_curline++;
        setLineConstant();
        room -= static_cast<int>(len);
        line += len;
    } while (room > 1 && continuation);
}

void stripcom(unsigned char* line) {
    unsigned char* const start = line;
    bool continuation = std::strchr(reinterpret_cast<char*>(line), 7) != nullptr;
    bool docLine = false;
    bool docLineStart = true;  // leading blanks and "*" of a documentation line are not text
    while (*line != '\0') {
        if (icomment != 0) {
            if (line[0] == '*' && line[1] == '/') {
                if (icomment == 2) storeDocPiece();
                icomment = 0;
                line[0] = line[1] = ' ';
                line += 2;
            } else {
                if (line[0] == '/' && line[1] == '*') error(216);
                // The line feed is left out: each line's text is stored as it ends.
                bool margin = docLineStart && (*line <= ' ' || *line == '*');
                if (icomment == 2 && *line != '\n' && !margin) {
                    docLineStart = false;
                    collectDocChar(*line);
                }
                if (*line != '\n') *line = ' ';
                ++line;
            }
            continue;
        }
        if ((line[0] == '\'' || line[0] == '`') && line[1] == line[0]) {
            // an unpacked string runs to the next two single quotes
            line += 2;
            while (*line != '\0' && !(line[0] == '\'' && line[1] == '\'')) {
                // Skipping the character after the control character keeps an escaped quote from
                // ending the string; the zero test keeps line from stepping over the terminator.
                if (*line == static_cast<unsigned char>(sc_ctrlchar) && line[1] != '\0') ++line;
                ++line;
            }
            if (*line != '\0') line += 2;
            continue;
        }
        if (*line == '"' || *line == '\'') {
            unsigned char quote = *line++;
            while (*line != '\0' && *line != quote) {
                if (*line == static_cast<unsigned char>(sc_ctrlchar) && line[1] != '\0') ++line;
                ++line;
            }
            if (*line == quote) ++line;
            continue;
        }
        if (line[0] == '/' && line[1] == '*') {
            // A second star opens documentation only when a blank or the line end follows it. In a
            // comment closed at once a slash follows instead, so it counts as plain and its end is
            // found on the next round.
            icomment = (line[2] == '*' && blankOrEnd(line[3])) ? 2 : 1;
            if (icomment == 2) {
                attachPendingDocumentation();
                line[2] = ' ';
                docLineStart = true;
            }
            line[0] = line[1] = ' ';
            line += 2;
            continue;
        }
        if (line[0] == '/' && line[1] == '/') {
            // The text joined from the following lines would vanish into this comment.
            if (continuation) error(49);
            if (line[2] == '/' && blankOrEnd(line[3])) {
                docLine = true;
                // Only the first line of a run hands earlier documentation to the program, so that
                // consecutive lines stay one block.
                if (!prevDocLine) attachPendingDocumentation();
                const unsigned char* text = line + 3;
                while (*text != '\0' && *text != '\n' && *text <= ' ') ++text;
                const unsigned char* end = text;
                while (*end != '\0' && *end != '\n') ++end;
                while (end > text && end[-1] <= ' ') --end;
                std::string doc(reinterpret_cast<const char*>(text), static_cast<std::size_t>(end - text));
                if (!doc.empty()) insert_docstring(doc.c_str(), 1);
            }
            unsigned char* cut = line;
            while (cut > start && (cut[-1] == ' ' || cut[-1] == '\t')) --cut;
            // The two slashes being cut guarantee room for the line feed and the zero.
            cut[0] = '\n';
            cut[1] = '\0';
            prevDocLine = docLine;
            return;
        }
        // Outside comments and literals only these characters start something.
        do
            ++line;
        while (*line != '\0' && *line != '/' && *line != '"' && *line != '\'' && *line != '`');
    }
    // The comment goes on in the next line, but its text is stored line by line.
    if (icomment == 2) storeDocPiece();
    prevDocLine = docLine;
}

void preprocess() {
    if (!freading) return;
    int code;
    do {
        if (lptr != term_expr) {
            readline(srcline, 0);
            stripcom(srcline);
        }
        lptr = srcline;
        skipBlanksIn(lptr);
        code = classify();
        if (code != 0) errorset(0, 0);
        writeListing(code);
    } while (code > 1 && freading);
}
