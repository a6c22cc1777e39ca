// Function definitions, forward and native declarations and argument lists.
// (Operators, arrays, references, defaults and states come with the rest of the language.)
#include <cstdlib>
#include <cstring>

#include "stvcc/pawn/sc.h"

symbol_t* curfunc;
int rettype;

namespace {

bool isEntryOrExit(const char* name) {
    return std::strcmp(name, "entry") == 0 || std::strcmp(name, "exit") == 0;
}

int countArgs(const symbol_t* sym) {
    int count = 0;
    for (const arginfo_t* arg = symbol_args(sym); arg != nullptr && arg->kind != 0; ++arg) ++count;
    return count;
}

// Replaces the argument list of a function by `count` plain arguments plus the end record.
void setArgs(symbol_t* sym, const arginfo_t* args, int count) {
    auto* list = new arginfo_t[static_cast<std::size_t>(count) + 1]();
    for (int i = 0; i < count; ++i) list[i] = args[i];
    list[count].kind = 0;
    delete[] symbol_args(sym);
    sym->dim_or_args = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(list));
}

bool readFunctionName(char* name, int* tag, bool nativeDecl) {
    *tag = pc_addtag(nullptr);
    cell val;
    char* str;
    int tok = lex(&val, &str);
    if (tok == TK_EXIT) {
        std::strcpy(name, "exit");
        return true;
    }
    if (tok == TK_NATIVE || (nativeDecl && (tok == TK_PUBLIC || tok == TK_STATIC || tok == TK_STOCK))) {
        error(42);
        tok = lex(&val, &str);
    }
    if (tok != TK_SYMBOL) {
        if (freading) error(10);
        return false;
    }
    std::snprintf(name, sNAMEMAX + 1, "%s", str);
    return true;
}

}  // namespace

int declargs(symbol_t* sym, int chkshadow) {
    arginfo_t args[sMAXARGS + 1];
    std::memset(args, 0, sizeof args);
    int count = 0;
    bool known = (sym->usage & U_DECLARED) != 0;
    int knowncount = known ? countArgs(sym) : 0;
    const arginfo_t* knownargs = symbol_args(sym);
    if (!matchtoken(')')) {
        do {
            int fconst = matchtoken(TK_CONST);
            int tag = pc_addtag(nullptr);
            cell val;
            char* str;
            int tok = lex(&val, &str);
            if (tok == TK_ELLIPSIS) {
                if (count < sMAXARGS) {
                    args[count].kind = K_VARARGS;
                    ++count;
                }
                break;
            }
            if (tok != TK_SYMBOL) {
                error(20, str);
                break;
            }
            if (count >= sMAXARGS) {
                error(45);
                continue;
            }
            if (str[0] == '@') error(56, str);
            arginfo_t& arg = args[count];
            std::snprintf(arg.name, sizeof arg.name, "%s", str);
            arg.kind = K_VARIABLE;
            arg.usage = fconst ? U_DECLARED : 0;
            if (tag != 0) {
                arg.numtags = 1;
                arg.tags = new int[1]{tag};
            }
            if (chkshadow) {
                if (findloc(arg.name) != nullptr) {
                    error(21, arg.name);
                } else {
                    symbol_t* argsym = addvariable(arg.name, static_cast<cell>(count + 3) * pc_cellsize, K_VARIABLE,
                                                   S_LOCAL, tag, nullptr, nullptr, 0, 0);
                    if (argsym != nullptr) {
                        argsym->block_level = 0;
                        if ((sym->usage & U_PUBLIC) != 0) argsym->usage = static_cast<std::uint16_t>(argsym->usage | U_READ);
                        if (fconst) argsym->usage = static_cast<std::uint16_t>(argsym->usage | U_DECLARED);
                    }
                }
            }
            ++count;
        } while (matchtoken(','));
        needtoken(')');
    }
    if (known) {
        bool same = knowncount == count;
        for (int i = 0; same && i < count; ++i)
            same = std::strcmp(knownargs[i].name, args[i].name) == 0 && knownargs[i].kind == args[i].kind;
        if (!same) error(25);
        for (int i = 0; i < count; ++i) delete[] args[i].tags;
    } else {
        setArgs(sym, args, count);
    }
    sym->usage = static_cast<std::uint16_t>(sym->usage | U_DECLARED);
    return count;
}

int newfunc(char* firstname, int firsttag, int fpublic, int fstatic, int stock) {
    litidx = 0;
    lastst = 0;
    char name[sNAMEMAX + 1];
    int tag = firsttag;
    if (firstname != nullptr) {
        std::snprintf(name, sizeof name, "%s", firstname);
    } else {
        if (!readFunctionName(name, &tag, false)) return 0;
    }
    if (!matchtoken('(')) return 0; // not a function; the caller may declare a variable
    if (name[0] == '@') {
        if (stock) error(42);
        fpublic = 1;
    }
    symbol_t* sym = fetchfunc(name, tag);
    if (sym == nullptr || (sym->usage & U_NATIVE) != 0) {
        lexclr(1);
        return 1;
    }
    sym->file = fcurrent;
    sym->line = pc_curline;
    bool start = (sym->flags & SF_STARTFUNC) != 0;
    if ((sym->usage & U_PUBLIC) != 0 && !fpublic) {
        error(25);
        fpublic = 1;
    }
    if (fpublic && !start) sym->usage = static_cast<std::uint16_t>(sym->usage | U_PUBLIC);
    if (fstatic) sym->file_scope = fcurrent;
    if (sym->tag != 0 && (sym->usage & U_READ) != 0 && (sym->usage & U_DECLARED) == 0) {
        int saved = sc_status;
        sc_status = 2;
        error(208, name);
        sc_status = saved;
        sc_reparse = 1;
    }
    if (start) {
        int starts = 0;
        for (symbol_t* s = glbtab.next; s != nullptr; s = s->next)
            if (s->kind == K_FUNCTN && (s->flags & SF_STARTFUNC) != 0) ++starts;
        if (starts > 1) error(95);
    } else if (fpublic && (sym->usage & U_FORWARD) == 0) {
        error(235, name);
    }
    int argcount = declargs(sym, 1);
    if (start || isEntryOrExit(name)) {
        if (argcount > 0) error(5, name);
        sym->usage = static_cast<std::uint16_t>(sym->usage | U_READ);
    }
    if (matchtoken(';')) {
        sym->usage = static_cast<std::uint16_t>(sym->usage | U_FORWARD);
        if (!sc_needsemicolon) error(218);
        delete_symbols(&loctab, 0, 1, 1);
        return 1;
    }
    cell saved_code = code_idx;
    std::int64_t saved_glb = glb_declared;
    bool skipping = sc_status == 2 && (sym->usage & (U_PUBLIC | U_READ)) == 0;
    if (skipping) sc_status = 3;
    if ((sym->flags & SF_DEPRECATED) != 0) error(234, name, sym->doc != nullptr ? sym->doc : "");
    begcseg();
    sym->usage = static_cast<std::uint16_t>(sym->usage | U_DEFINED | (stock ? U_STOCK : 0));
    sym->address = code_idx;
    startfunc(sym->name, sym->index);
    insert_dbgline(pc_curline);
    setline(0);
    if (sc_alignnext) {
        alignframe(sc_dataalign);
        sc_alignnext = 0;
    }
    declared = 0;
    rettype = sym->usage & U_WRITTEN;
    curfunc = sym;
    for (symbol_t* local = loctab.next; local != nullptr; local = local->next)
        markexpr(2, local->name, local->address);
    statement(nullptr, 0);
    if ((rettype & 0x04) != 0) sym->usage = static_cast<std::uint16_t>(sym->usage | U_WRITTEN);
    if (declared != 0) {
        modstk(static_cast<int>(declared * pc_cellsize));
        declared = 0;
    }
    if (lastst != TK_RETURN && lastst != TK_GOTO) {
        ldconst(0, sPRI);
        ffret(isEntryOrExit(name) ? 0 : 1);
        if ((sym->usage & U_WRITTEN) != 0 && lastst != TK_ENDLESS) {
            char display[64];
            error(209, funcdisplayname(display, sym->name));
        }
    }
    endfunc();
    sym->code_end = code_idx;
    if (litidx > 0) {
        glb_declared += litidx;
        begdseg();
        dumplits();
        litidx = 0;
    }
    testsymbols(&loctab, 0, 1, 1);
    delete_symbols(&loctab, 0, 1, 1);
    curfunc = nullptr;
    if (skipping) {
        code_idx = saved_code;
        glb_declared = saved_glb;
        sc_status = 2;
    }
    return 1;
}

void funcstub(int fnative) {
    litidx = 0;
    char name[sNAMEMAX + 1];
    int tag = pc_addtag(nullptr);
    cell val;
    char* str;
    int tok = lex(&val, &str);
    bool fpublic = false;
    if (fnative) {
        if (tok == TK_PUBLIC || tok == TK_STATIC || tok == TK_STOCK) {
            error(42);
            tok = lex(&val, &str);
        }
    } else if (tok == TK_PUBLIC || tok == TK_STATIC || tok == TK_STOCK) {
        fpublic = tok == TK_PUBLIC;
        tag = pc_addtag(nullptr);
        tok = lex(&val, &str);
    }
    if (tok != TK_SYMBOL) {
        if (freading) error(10);
        lexclr(1);
        return;
    }
    std::snprintf(name, sizeof name, "%s", str);
    if (fnative && name[0] == '@') error(42);
    if (name[0] == '@') fpublic = true;
    needtoken('(');
    symbol_t* sym = fetchfunc(name, tag);
    if (sym == nullptr) {
        lexclr(1);
        return;
    }
    if (fnative) {
        sym->info = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(curlibrary));
        sym->usage = static_cast<std::uint16_t>((sym->usage & U_DECLARED) | U_NATIVE | U_WRITTEN | U_DEFINED);
    } else if (fpublic && (sym->flags & SF_STARTFUNC) == 0) {
        sym->usage = static_cast<std::uint16_t>(sym->usage | U_PUBLIC);
    } else {
        sym->usage = static_cast<std::uint16_t>(sym->usage & ~U_PUBLIC);
    }
    sym->usage = static_cast<std::uint16_t>(sym->usage | U_FORWARD);
    declargs(sym, 0);
    if (fnative) {
        if (matchtoken('=')) {
            cell index = 0;
            int itag = 0;
            tok = lex(&val, &str);
            if (tok == TK_SYMBOL) {
                insert_alias(sym->name, str);
                if (constval_t* fixed = find_constval(&ntvindex_tab, str, -1)) sym->index = static_cast<int>(fixed->value);
            } else {
                lexpush();
                if (constexprpwn(&index, &itag, nullptr)) sym->index = static_cast<int>(index);
            }
        } else if (ntvindex_tab.next != nullptr) {
            if (constval_t* fixed = find_constval(&ntvindex_tab, sym->name, -1)) sym->index = static_cast<int>(fixed->value);
            else error(232);
        }
    }
    needtoken(TK_TERM);
    litidx = 0;
    delete_symbols(&loctab, 0, 1, 1);
}
