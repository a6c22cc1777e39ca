// Declarations of global variables and named constants.
// (Arrays, initialiser lists, locals and states come with the rest of the language.)
#include <cstring>

#include "stvcc/pawn/sc.h"

std::int64_t declared;
std::int64_t glb_declared;
int sc_alignnext;
int sc_curstates;
int pc_enumsequence;

namespace {

void writeDataCell(cell value) {
    begdseg();
    litidx = 0;
    litadd(value);
    dumplits();
    litidx = 0;
}

void declareGlobal(const char* name, int tag, int fpublic, int fstatic, int fstock, int fconst) {
    if (matchtoken('[')) {
        error(53); // arrays are not compiled yet
        lexclr(1);
        return;
    }
    if (findconst(name) != nullptr && findconst(name)->kind == K_CONSTEXPR) {
        error(21, name);
    }
    symbol_t* sym = findglb(name, 0);
    if (sym != nullptr && (sym->usage & U_DEFINED) != 0) error(21, name);
    cell initial = 0;
    if (matchtoken('=')) {
        int itag = 0;
        if (!constexprpwn(&initial, &itag, nullptr)) initial = 0;
        if (tag != itag) error(213);
    }
    bool skipping = sc_status == 2 && sym != nullptr && (sym->usage & (U_READ | U_WRITTEN)) == 0;
    cell saved_code = code_idx;
    if (sc_alignnext) {
        while ((glb_declared * pc_cellsize) % sc_dataalign != 0) {
            if (!skipping) writeDataCell(0);
            glb_declared++;
        }
        sc_alignnext = 0;
    }
    cell address = glb_declared * pc_cellsize;
    if (!skipping) writeDataCell(initial);
    if (sym == nullptr) {
        sym = addvariable(name, address, K_VARIABLE, S_GLOBAL, tag, nullptr, nullptr, 0, 0);
    } else {
        sym->address = address;
        sym->code_end = code_idx;
        sym->usage = static_cast<std::uint16_t>(sym->usage | U_DEFINED);
    }
    if (sym == nullptr) return;
    if (fpublic || name[0] == '@') sym->usage = static_cast<std::uint16_t>(sym->usage | U_PUBLIC);
    if (fconst) sym->usage = static_cast<std::uint16_t>(sym->usage | U_DECLARED);
    if (fstock) sym->usage = static_cast<std::uint16_t>(sym->usage | U_STOCK);
    if (fstatic) sym->file_scope = fcurrent;
    if (skipping) code_idx = saved_code;
    glb_declared++;
}

}  // namespace

void declglb(char* firstname, int firsttag, int fpublic, int fstatic, int fstock, int fconst) {
    for (;;) {
        char name[sNAMEMAX + 1];
        int tag;
        if (firstname != nullptr) {
            std::snprintf(name, sizeof name, "%s", firstname);
            tag = firsttag;
            firstname = nullptr;
        } else {
            tag = pc_addtag(nullptr);
            cell val;
            char* str;
            if (lex(&val, &str) != TK_SYMBOL) {
                error(20, str);
                litidx = 0;
                lexclr(1);
                return;
            }
            std::snprintf(name, sizeof name, "%s", str);
        }
        declareGlobal(name, tag, fpublic, fstatic, fstock, fconst);
        if (!matchtoken(',')) break;
    }
    needtoken(TK_TERM);
}

void declfuncvar(int fpublic, int fstatic, int fstock, int fconst) {
    int tag = pc_addtag(nullptr);
    cell val;
    char* str;
    int tok = lex(&val, &str);
    char name[sNAMEMAX + 1];
    if (tok == TK_EXIT) {
        tok = TK_SYMBOL;
        std::strcpy(name, "exit");
    } else {
        std::snprintf(name, sizeof name, "%s", str);
    }
    if (tok == TK_NATIVE) {
        error(42);
        lexclr(1);
        return;
    }
    if (tok != TK_SYMBOL) {
        lexpush();
        needtoken(TK_SYMBOL);
        lexclr(1);
        return;
    }
    if (fconst || (fpublic && fstock) || !newfunc(name, tag, fpublic, fstatic, fstock))
        declglb(name, tag, fpublic, fstatic, fstock, fconst);
}

void decl_const(int vclass) {
    int tag = pc_addtag(nullptr);
    bool group = matchtoken('{') != 0;
    cell previous = -1;
    bool first = true;
    if (group) pc_enumsequence++;
    for (;;) {
        int membertag = tag;
        if (group) {
            if (matchtoken('}')) break;
            cell val;
            char* str;
            int tok = lex(&val, &str);
            if (tok == TK_LABEL) membertag = pc_addtag(str);
            else lexpush();
        }
        cell val;
        char* str;
        int tok = lex(&val, &str);
        if (tok != TK_SYMBOL) {
            error(20, str);
            lexclr(1);
            return;
        }
        char name[sNAMEMAX + 1];
        std::snprintf(name, sizeof name, "%s", str);
        cell value = 0;
        int vtag = membertag;
        if (matchtoken('=')) {
            int index;
            cell cidx;
            stgset(1);
            stgget(&index, &cidx);
            int exprtag = 0;
            int ident = expression(&value, &exprtag, nullptr, 0, nullptr);
            stgdel(index, cidx);
            stgset(0);
            if (ident != iCONSTEXPR) {
                error(8);
                value = 0;
                exprtag = 0;
            }
            if (membertag != exprtag && membertag != 0) error(213);
        } else if (group) {
            if (first) error(91);
            value = previous + 1;
        } else {
            needtoken('=');
        }
        first = false;
        previous = value;
        symbol_t* sym = findconst(name);
        if (sym == nullptr) sym = findloc(name);
        if (sym == nullptr) sym = findglb(name, 0);
        if (sym != nullptr && sym->kind == K_CONSTEXPR && sym->tag == vtag) {
            if (sym->address != value) {
                error(201, name);
                sym->address = value;
            }
        } else if (sym != nullptr && (vclass == S_GLOBAL || sym->scope != S_GLOBAL)) {
            error(21, name);
        } else {
            sym = addsym(name, value, K_CONSTEXPR, vclass, vtag, U_DEFINED);
            if (sym != nullptr) {
                if (sc_status == 0) sym->usage = static_cast<std::uint16_t>(sym->usage | U_DECLARED);
                if (group) sym->info = pc_enumsequence;
                if (vclass != S_GLOBAL) sym->block_level = nestlevel;
            }
        }
        if (!group) {
            if (!matchtoken(',')) break;
        } else if (!matchtoken(TK_SEPARATOR)) {
            needtoken('}');
            break;
        }
    }
    needtoken(TK_TERM);
}

void declloc(int fstatic) {
    (void)fstatic;
    error(3); // local variables come with the rest of the language
    lexclr(1);
}
