// Statements of a function body: blocks, expression statements and returns.
// (Loops, conditionals, switch and jumps come with the rest of the language.)
#include <cstdlib>
#include <cstring>

#include "stvcc/pawn/sc.h"

int lastst;
int nestlevel;
int pc_memflags;
int wqptr;

namespace {

cell* valuestack;
int valuestack_top;
int valuestack_size;

void compound(int sameline) {
    int indent = -1;
    int startline = pc_curline;
    (void)sameline;
    nestlevel++;
    std::int64_t save_decl = declared;
    while (matchtoken('}') == 0) {
        if (!freading) {
            error(30, startline);
            break;
        }
        if (lastst == TK_RETURN || lastst == TK_BREAK || lastst == TK_CONTINUE || lastst == TK_ENDLESS) {
            // code after a return is never reached
            int next = lexpeek();
            if (next != '}') error(225);
        }
        statement(&indent, 1);
    }
    if (lastst != TK_RETURN && declared > save_decl) {
        modstk(static_cast<int>((declared - save_decl) * pc_cellsize));
    }
    testsymbols(&loctab, nestlevel, 0, 1);
    declared = save_decl;
    delete_symbols(&loctab, nestlevel, 0, 1);
    nestlevel--;
}

void doreturn() {
    int tok = lexpeek();
    bool hasValue = !(tok == ';' || tok == '}' || tok == TK_ENDEXPR || tok == 0);
    if (hasValue && matchtoken(TK_TERM) == 2) hasValue = false;
    if (hasValue) {
        if ((rettype & 0x10) != 0) error(78);
        int tag = 0;
        symbol_t* sym = nullptr;
        int ident = doexpr(1, 0, 1, 0, &tag, &sym, 1);
        (void)ident;
        if (curfunc != nullptr && curfunc->tag != tag) error(213);
        rettype |= 0x04;
        needtoken(TK_TERM);
    } else {
        ldconst(0, sPRI);
        if ((rettype & 0x04) != 0) {
            char name[64];
            error(209, funcdisplayname(name, curfunc != nullptr ? curfunc->name : ""));
        }
        rettype |= 0x10;
        needtoken(TK_TERM);
    }
    if (declared > 0) modstk(static_cast<int>(declared * pc_cellsize));
    bool entryOrExit = curfunc != nullptr && (std::strcmp(curfunc->name, "entry") == 0 || std::strcmp(curfunc->name, "exit") == 0);
    ffret(entryOrExit ? 0 : 1);
    lastst = TK_RETURN;
}

}  // namespace

void statement(int* lastindent, int allow_decl) {
    (void)allow_decl;
    if (!freading) {
        error(36);
        return;
    }
    errorset(0, 0);
    cell val;
    char* str;
    int tok = lex(&val, &str);
    if (tok != '{') {
        insert_dbgline(pc_curline);
        setline(1);
    }
    if (lastindent != nullptr && tok != TK_LABEL) {
        if (*lastindent >= 0 && *lastindent != pc_stmtindent && !indent_nowarn && _lexnewline) {
            if (!lex_adjusttabsize(*lastindent)) error(217);
        }
        *lastindent = pc_stmtindent;
        indent_nowarn = 0;
    }
    switch (tok) {
    case 0:
        break;
    case ';':
        error(36);
        break;
    case '{':
        if (!matchtoken('}')) compound(0);
        break;
    case TK_CONST:
        decl_const(S_LOCAL);
        break;
    case TK_RETURN:
        doreturn();
        break;
    default: {
        lexpush();
        int tag;
        symbol_t* sym;
        doexpr(1, 1, 1, 1, &tag, &sym, 1);
        int next = lexpeek();
        if (next != '}') needtoken(TK_TERM);
        lastst = TK_EXPRSTMT;
        break;
    }
    }
}

int doexpr(int comma, int chkeffect, int allowarray, int mark_endexpr, int* tag, symbol_t** symptr,
           int chkfuncresult) {
    (void)allowarray;
    int index;
    cell cidx;
    int localstaging = 0;
    if (!staging) {
        stgset(1);
        localstaging = 1;
    }
    stgget(&index, &cidx);
    int ident;
    bool first = true;
    do {
        if (!first) markexpr(0, nullptr, 0);
        first = false;
        pc_sideeffect = 0;
        cell val = 0;
        ident = expression(&val, tag, symptr, chkfuncresult, nullptr);
        if (ident == iCONSTEXPR) ldconst(val, sPRI);
        if (chkeffect && !pc_sideeffect) error(215);
    } while (comma && matchtoken(','));
    if (mark_endexpr) markexpr(0, nullptr, 0);
    if (localstaging) {
        stgout(index);
        stgset(0);
    }
    return ident;
}

void pushstk(cell val) {
    if (valuestack_top >= valuestack_size) {
        int newsize = valuestack_size == 0 ? 16 : valuestack_size * 2;
        auto* grown = static_cast<cell*>(std::realloc(valuestack, sizeof(cell) * static_cast<std::size_t>(newsize)));
        if (grown == nullptr) error(102, "parser stack");
        valuestack = grown;
        valuestack_size = newsize;
    }
    valuestack[valuestack_top++] = val;
}

cell popstk() {
    if (valuestack_top == 0) return static_cast<cell>(0xFFFFFFFFu);
    return valuestack[--valuestack_top];
}

void clearstk() {
    std::free(valuestack);
    valuestack = nullptr;
    valuestack_top = 0;
    valuestack_size = 0;
}
