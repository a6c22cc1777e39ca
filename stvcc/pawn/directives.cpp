// Preprocessor directives: conditional compilation, includes, #file, #line,
// #endinput, #error, #warning, #assert and #undef (macros and pragmas have their
// own units).
#include <cstdlib>
#include <cstring>
#include <string>

#include "stvcc/pawn/sc.h"

namespace {

// Handles one preprocessor line at a time: directive() lexes the leading token, acts on it and
// returns a code for the kind of line, or 0 when no directive matched and lptr is back at the
// start of the line. Conditionals share iflevel, the number of open levels, ifstack, one state
// byte per level, and skiplevel, the level whose state governs. A level opened inside a false
// section leaves skiplevel behind, so skiplevel == iflevel tells whether its #elseif or #else may
// choose what compiles. Conditions reach the expression parser through preproc_expr(), which works
// on srcline in place.
constexpr unsigned char kSkip = 0x01;
// Marks a level whose #if or #elseif condition held, so that its later branches are skipped.
// openLevel() also sets it for levels inside a false section, which rules out their branches from
// the start.
constexpr unsigned char kTaken = 0x02;
constexpr unsigned char kElseSeen = 0x04;

void skipBlanks() {
    while (*lptr != '\0' && *lptr <= ' ') ++lptr;
}

// Reads a name at lptr (without the lexer, which could run past the line).
bool readName(char* name) {
    skipBlanks();
    if (!alpha(*lptr)) return false;
    int len = 0;
    while (alphanum(*lptr)) {
        // Characters past sNAMEMAX are dropped but still consumed, so callers need sNAMEMAX + 1
        // bytes and a long name leaves no tail for checkEmpty() to report.
        if (len < sNAMEMAX) name[len++] = static_cast<char>(*lptr);
        ++lptr;
    }
    name[len] = '\0';
    return true;
}

void checkEmpty() {
    skipBlanks();
    if (*lptr != '\0') error(38);
}

std::string restOfLine() {
    skipBlanks();
    std::string text(reinterpret_cast<const char*>(lptr));
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
    while (*lptr != '\0') ++lptr;
    return text;
}

// The condition is called only outside a false section, so names and expressions in skipped code
// are neither evaluated nor reported.
void openLevel(bool skipping, bool (*condition)()) {
    if (iflevel >= sSTKMAX) error(102, "Conditional compilation stack");
    iflevel++;
    if (skipping) {
        // A level inside a false section never compiles anything.
        ifstack[iflevel - 1] = kSkip | kTaken;
        // skiplevel stays at the enclosing level, so that level's state goes on governing until
        // this one is closed.
        return;
    }
    skiplevel = iflevel;
    ifstack[iflevel - 1] = condition() ? kTaken : kSkip;
}

bool evalExpression() {
    cell val = 0;
    int tag = 0;
    preproc_expr(&val, &tag);
    return val != 0;
}

// A missing name gives false for both forms, so after the error the section is skipped whether
// #ifdef or #ifndef opened it.
bool ifdefCondition(bool wantDefined) {
    char name[sNAMEMAX + 1];
    if (!readName(name)) {
        error(76);
        return false;
    }
    bool defined = is_defined_name(name);
    checkEmpty();
    return defined == wantDefined;
}

}  // namespace

// Tries a local symbol, then a global one, and last a macro; a local symbol hides a global of the
// same name even if it does not count as defined. Plain functions need only a declaration,
// K_REFFUNC symbols need both usage bits, and other kinds need U_DEFINED.
int is_defined_name(const char* name) {
    symbol_t* sym = findloc(name);
    if (sym == nullptr) sym = findglb(name, 0);
    if (sym != nullptr) {
        if (sym->kind == K_FUNCTN) {
            if ((sym->usage & U_DECLARED) != 0) return 1;
        } else if (sym->kind == K_REFFUNC) {
            if ((sym->usage & (U_DEFINED | U_DECLARED)) == (U_DEFINED | U_DECLARED)) return 1;
        } else if ((sym->usage & U_DEFINED) != 0) {
            return 1;
        }
    }
    int len = 0;
    while (alphanum(static_cast<unsigned char>(name[len]))) ++len;
    if (len > 0 && find_subst(name, len) != nullptr) return 1;
    insert_undefsymbol(name, pc_curline);
    return 0;
}

// Evaluates the rest of srcline as a constant expression after macro replacement. The line itself
// is rewritten, so a caller that wants the original text must copy it first.
int preproc_expr(cell* val, int* tag) {
    int index;
    cell code_index;
    if (stgget(&index, &code_index)) {
        error(57);
        stgdel(0, code_idx);
        stgset(0);
    }
    // The position is kept as an offset because the replacement works on the whole line and lptr
    // has to be set again afterwards.
    std::ptrdiff_t offset = lptr - srcline;
    substallpatterns(srcline);
    lptr = srcline + offset;
    // An end marker keeps the expression from reading past this line.
    std::size_t len = std::strlen(reinterpret_cast<char*>(srcline));
    // The marker takes the place of the newline: "1+2\n" has length 4, is cut to 3, and gets 127
    // at index 3 and the terminator at index 4, so such a line does not grow.
    if (len > 0 && srcline[len - 1] == '\n') srcline[--len] = '\0';
    unsigned char* marker = srcline + len;
    marker[0] = 127;
    marker[1] = '\0';
    int savedlitidx = litidx;
    // The destructor clears exprmarker on the way out of the function, even if an exception ends
    // the evaluation, so it cannot keep pointing at an old line.
    struct MarkerScope {
        explicit MarkerScope(const unsigned char* at) { exprmarker = at; }
        ~MarkerScope() { exprmarker = nullptr; }
    } markerScope(marker);
    int result = constexprpwn(val, tag, nullptr);
    // A token pushed back by the parser that is not the marker means text follows the expression.
    // This must be read before lexclr() resets the lexer.
    bool extra = _pushed && _lextok != 127;
    lexclr(0);
    *marker = '\0';
    if (lptr > marker) lptr = marker;
    if (extra) {
        error(38);
        while (*lptr != '\0') ++lptr;
    }
    // Drops whatever the expression added to the literal queue, since its value is used only here.
    litidx = savedlitidx;
    return result;
}

// Copies at most max - 1 characters and skips the excess up to the closing quote, so a size of 256
// keeps 255. Without an opening quote dest is empty; without a closing one it keeps what was read.
// Both report error 37.
const unsigned char* getstring(unsigned char* dest, int max, const unsigned char* line) {
    while (*line != '\0' && *line <= ' ') ++line;
    *dest = '\0';
    if (*line != '"') {
        error(37);
        return line;
    }
    ++line;
    int len = 0;
    while (*line != '\0' && *line != '"') {
        if (len < max - 1) dest[len++] = *line;
        ++line;
    }
    dest[len] = '\0';
    if (*line == '"') return line + 1;
    error(37);
    return line;
}

int directive() {
    cell val;
    char* str;
    int tok = lex(&val, &str);
    // Taken before the switch, so it describes the section the directive stands in and not the one
    // it may open or close.
    bool skipping = is_skipping();
    int ret = skipping ? 3 : 7;
    switch (tok) {
    case TK_P_ASSERT:
        if (!skipping && (sc_debug & 1) != 0) {
            // Copied before preproc_expr() replaces macros in the line, so the message shows the
            // assertion as it was written.
            std::string text(reinterpret_cast<const char*>(lptr));
            while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
            std::size_t first = text.find_first_not_of(" \t");
            text = first == std::string::npos ? "" : text.substr(first);
            cell result = 0;
            int tag = 0;
            preproc_expr(&result, &tag);
            if (result == 0) error(110, text.c_str());
        } else {
            while (*lptr != '\0') ++lptr;
        }
        break;
    case TK_P_DEFINE:
        if (!skipping) {
            define_macro();
            ret = 5;
        }
        break;
    case TK_P_IF:
        openLevel(skipping, evalExpression);
        if (!skipping) checkEmpty();
        ret = 6;
        break;
    case TK_P_IFDEF:
        openLevel(skipping, [] { return ifdefCondition(true); });
        ret = 6;
        break;
    case TK_P_IFNDEF:
        openLevel(skipping, [] { return ifdefCondition(false); });
        ret = 6;
        break;
    case TK_P_ELSE:
        ret = 6;
        if (iflevel == 0) {
            error(26);
            break;
        }
        // Levels nested in a false section fail this test and keep their skip state. For the
        // others, 0x02 (taken) becomes 0x07 and is skipped from here, while 0x01 (not taken)
        // becomes 0x04 and is compiled.
        if (skiplevel == iflevel) {
            unsigned char& state = ifstack[iflevel - 1];
            if ((state & kElseSeen) != 0) error(60);
            if ((state & kTaken) != 0) state = static_cast<unsigned char>(state | kSkip);
            else state = static_cast<unsigned char>(state & ~(kSkip | kTaken | kElseSeen));
            state = static_cast<unsigned char>(state | kElseSeen);
        }
        checkEmpty();
        break;
    case TK_P_ELSEIF:
        ret = 6;
        if (iflevel == 0) {
            error(26);
            break;
        }
        {
            unsigned char& state = ifstack[iflevel - 1];
            if (skiplevel == iflevel && (state & kElseSeen) != 0) error(61);
            if ((state & kTaken) != 0) {
                state = static_cast<unsigned char>(state | kSkip);
                // The result is ignored because an earlier branch won; the call still checks the
                // expression and consumes the line.
                if (skiplevel == iflevel) evalExpression();
                else while (*lptr != '\0') ++lptr;
            } else if (skiplevel == iflevel) {
                // Carries the #else mark over the new state, so another #else on this level is
                // still reported.
                unsigned char keep = state & kElseSeen;
                state = static_cast<unsigned char>((evalExpression() ? kTaken : kSkip) | keep);
            } else {
                state = kSkip;
                while (*lptr != '\0') ++lptr;
            }
        }
        break;
    case TK_P_ENDIF:
        ret = 6;
        if (iflevel == 0) {
            error(26);
            break;
        }
        iflevel--;
        // Closing a governing level hands control to its parent: iflevel and skiplevel both go
        // from 2 to 1. After a level nested in a false section, skiplevel is already low enough
        // and stays.
        if (skiplevel > iflevel) skiplevel = iflevel;
        checkEmpty();
        break;
    case TK_P_ENDINPUT:
        if (!skipping) {
            // The original input file is left open here; only a file other than inpf_org is
            // closed.
            if (inpf != nullptr && inpf != inpf_org) pc_closesrc(inpf);
            inpf = nullptr;
            checkEmpty();
        }
        break;
    case TK_P_ERROR:
    case TK_P_WARNING:
        if (!skipping) {
            std::string text = restOfLine();
            if (tok == TK_P_ERROR) error(111, text.c_str());
            else error(220, text.c_str());
        }
        break;
    case TK_P_FILE:
        if (!skipping) {
            unsigned char name[256];
            lptr = getstring(name, sizeof name, lptr);
            if (name[0] != '\0') {
                const char* text = reinterpret_cast<const char*>(name);
                // inpfname owns its text, so the copy is made before the old name is freed and the
                // local buffer goes away.
                char* copy = duplicatestring(text);
                if (copy == nullptr) error(103);
                std::free(inpfname);
                inpfname = copy;
                // A name already in the table keeps its number. A new one takes the incremented
                // fnumber, so that counter has to stay in step with the insertions.
                int number = find_inputfile(text);
                if (number < 0) {
                    insert_inputfile(text);
                    fnumber++;
                    number = fnumber;
                }
                fcurrent = static_cast<short>(number);
            }
            checkEmpty();
        }
        break;
    case TK_P_INCLUDE:
    case TK_P_TRYINCLUDE:
        if (!skipping) doinclude(lptr, tok == TK_P_TRYINCLUDE);
        while (*lptr != '\0') ++lptr;
        ret = 4;
        break;
    case TK_P_LINE:
        if (!skipping) {
            skipBlanks();
            cell number = 0;
            // The digit test comes first so that a sign, a name or an empty line gives length 0
            // and error 8.
            int len = (*lptr >= '0' && *lptr <= '9') ? scan_number(lptr, &number) : 0;
            if (len <= 0) {
                error(8);
                while (*lptr != '\0') ++lptr;
            } else {
                lptr += len;
                pc_curline = static_cast<int>(number);
                checkEmpty();
            }
        }
        break;
    case TK_P_PRAGMA:
        if (!skipping) dopragma();
        break;
    case TK_P_UNDEF:
        if (!skipping) {
            char name[sNAMEMAX + 1];
            if (!readName(name)) {
                std::string text = restOfLine();
                error(20, text.c_str());
                break;
            }
            // Macros go first: if a macro and a constant share the name, one #undef removes only
            // the macro. Among symbols, only global constants can be removed.
            if (!delete_subst(name, static_cast<int>(std::strlen(name)))) {
                symbol_t* sym = findglb(name, 0);
                if (sym != nullptr && sym->kind == K_CONSTEXPR) delete_symbol(&glbtab, sym);
                else error(17, name);
            }
            checkEmpty();
        }
        break;
    default:
        if (!skipping) {
            char text[64];
            copyname(text, sizeof text, str);
            // Name the directive as written, "#" and the word after it.
            if (tok == '#') {
                const unsigned char* p = lptr;
                int len = 1;
                text[0] = '#';
                while (alphanum(*p) && len < 63) text[len++] = static_cast<char>(*p++);
                text[len] = '\0';
            }
            error(31, text);
        }
        // The line is handed back from its start. Macros are replaced only when it will be
        // compiled, which is why the skipping case returns before that step.
        lptr = srcline;
        while (*lptr != '\0' && *lptr <= ' ') ++lptr;
        if (skipping) return 3;
        substallpatterns(srcline);
        lptr = srcline;
        return 0;
    }
    return ret;
}
