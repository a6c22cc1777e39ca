// The #pragma directive and its keywords.
#include <cstdlib>
#include <cstring>
#include <string>

#include "stvcc/pawn/sc.h"

char* pc_deprecate;
constval_t* curlibrary;

namespace {

void skipBlanks() {
    while (*lptr != '\0' && *lptr <= ' ') ++lptr;
}

// A word of at most `max` characters accepted by `accept`.
std::string readWord(int max, bool (*accept)(unsigned char)) {
    skipBlanks();
    std::string word;
    while (*lptr != '\0' && accept(*lptr)) {
        // Characters past the limit are dropped but still consumed, so the tail of an overlong
        // word is not read as the next word: with max 32, a 40-character name yields its first 32
        // and leaves lptr behind all 40.
        if (static_cast<int>(word.size()) < max) word.push_back(static_cast<char>(*lptr));
        ++lptr;
    }
    return word;
}

bool nameChar(unsigned char c) {
    return alphanum(c) != 0;
}

bool libraryChar(unsigned char c) {
    return alphanum(c) != 0 || c == '-';
}

// A name in double quotes or a bare run of characters.
std::string readQuotedOrWord(bool (*accept)(unsigned char)) {
    skipBlanks();
    if (*lptr == '"') {
        unsigned char name[33];
        lptr = getstring(name, sizeof name, lptr);
        return reinterpret_cast<char*>(name);
    }
    return readWord(32, accept);
}

cell exprValue() {
    cell val = 0;
    int tag = 0;
    preproc_expr(&val, &tag);
    return val;
}

void checkEmpty() {
    skipBlanks();
    if (*lptr != '\0') error(38);
}

}  // namespace

int dopragma() {
    std::string keyword = readWord(sNAMEMAX, nameChar);
    if (keyword.empty() || !alpha(static_cast<unsigned char>(keyword[0]))) {
        std::string rest(reinterpret_cast<const char*>(lptr));
        while (!rest.empty() && static_cast<unsigned char>(rest.back()) <= ' ') rest.pop_back();
        error(207, (keyword + rest).c_str());
        while (*lptr != '\0') ++lptr;
        // The listing prints a line with code 7, and preprocess goes on to the next line because
        // the code is above 1.
        return 7;
    }
    if (keyword == "amxlimit") {
        pc_amxlimit = exprValue();
    } else if (keyword == "amxram") {
        pc_amxram = exprValue();
    } else if (keyword == "codepage") {
        std::string name = readQuotedOrWord(nameChar);
        if (!cp_set(name.c_str())) error(108, name.c_str());
        checkEmpty();
    } else if (keyword == "ctrlchar") {
        skipBlanks();
        if (*lptr == '\0') {
            // Without an operand the directive restores the saved character.
            sc_ctrlchar = sc_ctrlchar_org;
        } else {
            cell val = 0;
            int len = (*lptr >= '0' && *lptr <= '9') ? scan_number(lptr, &val) : 0;
            if (len > 0) {
                lptr += len;
                // Only the low byte is kept: 92 selects the backslash, and so does 348, since 348
                // - 256 = 92.
                sc_ctrlchar = static_cast<char>(val & 0xFF);
                checkEmpty();
            } else if (*lptr == '\'') {
                ++lptr;
                val = litchar(&lptr, RAWMODE);
                if (*lptr == '\'') ++lptr;
                sc_ctrlchar = static_cast<char>(val & 0xFF);
                checkEmpty();
            } else {
                error(27);
                while (*lptr != '\0') ++lptr;
            }
        }
    } else if (keyword == "deprecated") {
        skipBlanks();
        std::string text(reinterpret_cast<const char*>(lptr));
        while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
        // pc_deprecate owns its heap text, so the text of an earlier directive is released before
        // the pointer is replaced; freeing null is harmless.
        std::free(pc_deprecate);
        pc_deprecate = duplicatestring(text.c_str());
        if (pc_deprecate == nullptr) error(103);
        while (*lptr != '\0') ++lptr;
    } else if (keyword == "dynamic") {
        pc_stksize = exprValue();
        pc_stksize_pragma = true;
    } else if (keyword == "library") {
        std::string name = readQuotedOrWord(libraryChar);
        if (name.empty()) {
            curlibrary = nullptr;
        } else if (name == "-") {
            pc_addlibtable = 0;
        } else {
            // A name already in the table is not appended again, and curlibrary then stays as it
            // was.
            if (find_constval(&libname_tab, name.c_str(), -1) == nullptr)
                curlibrary = append_constval(&libname_tab, name.c_str(), 0, 0);
        }
        checkEmpty();
    } else if (keyword == "overlaysize") {
        pc_overlays = static_cast<int>(exprValue());
        // Keeps a global constant of that name in step, so that it reads as the new size.
        if (symbol_t* sym = findglb("overlaysize", 0); sym != nullptr && sym->kind == K_CONSTEXPR)
            sym->address = pc_overlays;
    } else if (keyword == "rational") {
        std::string tagname = readWord(32, nameChar);
        int digits = 0;
        skipBlanks();
        if (*lptr == '(') {
            ++lptr;
            cell val = 0;
            int len = (*lptr >= '0' && *lptr <= '9') ? scan_number(lptr, &val) : 0;
            if (len > 0) lptr += len;
            skipBlanks();
            if (*lptr == ')') ++lptr;
            // (3) gives 3 digits. () and (0) leave val at 0 and (12) makes it 12, so these report
            // error 68 and go on with 0 digits. Without parentheses digits stays 0 and no error is
            // given here.
            if (val < 1 || val > 9) {
                error(68);
                val = 0;
            }
            digits = static_cast<int>(val);
        }
        if (pc_cellsize < 4) {
            error(68);
        } else {
            int tag = pc_addtag(tagname.c_str());
            exporttag(tag);
            // Only one rational tag can be in force. Repeating the directive with the same tag and
            // digit count passes; a different tag or count gets error 69 and the first setting
            // stays.
            if (sc_rationaltag != 0 && (sc_rationaltag != tag || rational_digits != digits)) {
                error(69);
            } else {
                sc_rationaltag = tag;
                rational_digits = digits;
            }
        }
        checkEmpty();
    } else if (keyword == "semicolon") {
        sc_needsemicolon = exprValue() != 0;
    } else if (keyword == "tabsize") {
        cell val = exprValue();
        if (val >= 2 && val <= 8) pc_tabsize = pc_matchedtabsize = static_cast<int>(val);
    } else if (keyword == "align") {
        sc_alignnext = 1;
        checkEmpty();
    } else if (keyword == "unused") {
        for (;;) {
            std::string name = readWord(32, nameChar);
            if (name.empty()) break;
            symbol_t* sym = findloc(name.c_str());
            // A local hides a global of the same name, so only the local gets marked.
            if (sym == nullptr) sym = findglb(name.c_str(), 0);
            if (sym == nullptr) {
                error(17, name.c_str());
            } else {
                int marks = U_READ;
                // Kinds 1 to 4, the variables, references and arrays, also get the written mark;
                // other kinds take the read mark alone.
                if (sym->kind >= K_VARIABLE && sym->kind <= K_REFARRAY) marks = U_READ | U_WRITTEN;
                sym->usage = static_cast<std::uint16_t>(sym->usage | marks);
            }
            skipBlanks();
            if (*lptr != ',') break;
            ++lptr;
        }
        checkEmpty();
    } else if (keyword == "warning") {
        std::string action = readWord(sNAMEMAX, nameChar);
        if (action == "push") {
            pushwarnings();
        } else if (action == "pop") {
            popwarnings();
        } else if (action == "enable" || action == "disable") {
            cell val = exprValue();
            pc_enablewarning(static_cast<int>(val), action == "enable" ? 1 : 0);
        } else {
            error(207, ("warning " + action).c_str());
            while (*lptr != '\0') ++lptr;
        }
        checkEmpty();
    } else {
        error(207, keyword.c_str());
        while (*lptr != '\0') ++lptr;
    }
    return 7;
}
