// Declarations: global and local variables and arrays, named constants and constant groups,
// array dimensions with their field lists, and state lists of variables and functions.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "stvcc/pawn/expr_shared.h"

std::int64_t declared;
std::int64_t glb_declared;
int sc_alignnext;
int sc_curstates;
int pc_enumsequence;

namespace {

constexpr cell kMaxDimension = 0x7FFFFFFF;

struct Declarator {
    char name[sNAMEMAX + 1] = "";
    int tag = 0;
    cell dim[sDIMEN_MAX] = {};
    constval_t* names[sDIMEN_MAX] = {};
    int numdim = 0;
    bool packed = false;

    Declarator() = default;
    Declarator(const Declarator&) = delete;
    Declarator& operator=(const Declarator&) = delete;
    ~Declarator() { freenames(); }
    void freenames() {
        for (constval_t*& list : names)
            delete_fieldlist(list);
    }
    // The symbol takes the field lists over.
    void release() {
        for (constval_t*& list : names)
            list = nullptr;
    }
};

// Dimensions after a name: up to three in square brackets, the last one possibly in braces.
void readdimensions(Declarator& decl) {
    for (;;) {
        int open = 0;
        if (matchtoken('['))
            open = ']';
        else if (matchtoken('{'))
            open = '}';
        if (open == 0)
            break;
        if (decl.packed) {
            error(open == ']' ? 51 : 53);
            needsub(open, nullptr);
            continue;
        }
        if (decl.numdim >= sDIMEN_MAX) {
            error(53);
            needsub(open, nullptr);
            continue;
        }
        constval_t* list = nullptr;
        cell size = needsub(open, open == ']' ? &list : nullptr);
        decl.names[decl.numdim] = list;   // owned by the declarator before any fatal error
        if (size > kMaxDimension)
            error(105);
        if (open == '}') {
            size = packedcells(size);
            decl.packed = true;
        }
        decl.dim[decl.numdim++] = size;
        // Refused here, before an initialiser fills the literal queue cell by cell.
        if (calc_arraysize(decl.dim, decl.numdim, 0) == INT64_MAX) {
            error(9);
            decl.dim[decl.numdim - 1] = 1;
        }
    }
    check_fieldoffsets(decl.names, decl.numdim);
}

bool readname(Declarator& decl) {
    cell val;
    char* str;
    if (lex(&val, &str) != TK_SYMBOL) {
        error(20, str);
        litidx = 0;
        return false;
    }
    copyname(decl.name, sizeof decl.name, str);
    return true;
}

// The data must end where the image header can still point. Checked with the declared size
// before an initialiser fills the literal queue, and with the final size before data is written.
void needdataroom(cell cells) {
    if (cells > sIMAGE_MAX / pc_cellsize - glb_declared)
        error(105);
}

cell declaredcells(Declarator& decl) {
    return decl.numdim > 0 ? calc_arraysize(decl.dim, decl.numdim, 0) : 1;
}

void aligndata(bool write) {
    if (!sc_alignnext)
        return;
    if (sc_dataalign > 0) {
        while (((glb_declared + litidx) * pc_cellsize) % sc_dataalign != 0)
            litadd(0);
        if (write) {
            dumplits();
            glb_declared += litidx;
            litidx = 0;
        }
    }
    sc_alignnext = 0;
}

// First run of at least `size` cells that only state variables of other states occupy.
cell sharedaddress(symbol_t* self, int stateid, cell size) {
    int fsa = state_getfsa(stateid);
    std::vector<char> bitmap(static_cast<std::size_t>(glb_declared), 0);
    for (symbol_t* sym = glbtab.next; sym != nullptr; sym = sym->next) {
        if (sym == self || (sym->kind != K_VARIABLE && sym->kind != K_ARRAY) || sym->parent != nullptr ||
            (sym->usage & U_DEFINED) == 0 || sym->states == nullptr || sym->states->next == nullptr)
            continue;
        int list = sym->states->next->list;
        if (state_getfsa(list) != fsa)
            continue;
        cell first = sym->address / pc_cellsize;
        cell cells = sym->kind == K_ARRAY ? array_totalsize(sym) : 1;
        char mark = state_conflict_id(stateid, list) ? 0 : 1;
        for (cell i = first; i < first + cells && i < glb_declared; ++i)
            if (i >= 0)
                bitmap[static_cast<std::size_t>(i)] = mark == 0 ? 2 : (bitmap[static_cast<std::size_t>(i)] == 2 ? 2 : 1);
    }
    cell run = 0;
    for (cell i = 0; i < glb_declared; ++i) {
        run = bitmap[static_cast<std::size_t>(i)] == 1 ? run + 1 : 0;
        if (run >= size && size > 0)
            return (i - size + 1) * pc_cellsize;
    }
    return -1;
}

symbol_t* findstatevariable(const char* name, int stateid) {
    for (symbol_t* sym = glbtab.next; sym != nullptr; sym = sym->next)
        if (sym->parent == nullptr && (sym->kind == K_VARIABLE || sym->kind == K_ARRAY) &&
            std::strcmp(sym->name, name) == 0 && sym->states != nullptr && sym->states->next != nullptr &&
            sym->states->next->list == stateid)
            return sym;
    return nullptr;
}

void setaddress(symbol_t* sym, cell address) {
    for (symbol_t* level = sym; level != nullptr; level = level->dim_level > 0 ? finddepend(level) : nullptr) {
        level->address = address;
        if (level->dim_level == 0)
            break;
    }
}

void declareglobal(Declarator& decl, int fpublic, int fstatic, int fstock, int fconst) {
    readdimensions(decl);
    bool isarray = decl.numdim > 0;
    bool ispublic = fpublic || decl.name[0] == '@';
    if (isarray && ispublic)
        error(56, decl.name);
    int stateid = getstates(decl.name);
    if (stateid == -1) {
        error(85);
        stateid = 0;
    } else if (stateid != 0 && ispublic) {
        error(88);
        stateid = 0;
    }
    if (findconst(decl.name) != nullptr)
        error(21, decl.name);
    symbol_t* sym = stateid != 0 ? findstatevariable(decl.name, stateid) : findglb(decl.name, 0);
    if (sym != nullptr && sym->kind != K_VARIABLE && sym->kind != K_ARRAY) {
        error(21, decl.name);
        sym = nullptr;
    } else if (sym != nullptr && (sym->usage & U_DEFINED) != 0) {
        error(21, decl.name);
    }
    if (stateid != 0 && findglb(decl.name, 0) != nullptr)
        error(233, decl.name);
    // In the writing pass a global that nothing uses is skipped: no data, no cells.
    // A public variable stays: the host reaches it through the image's table.
    bool skipping = sc_status == 2 && sym != nullptr && (sym->usage & (U_READ | U_WRITTEN | U_PUBLIC)) == 0;
    cell saved_code = code_idx;
    if (skipping)
        sc_status = 3;

    begdseg();
    litidx = 0;
    if (!skipping)
        aligndata(true);   // a skipped variable leaves the alignment to the next one
    if (stateid != 0 && lexpeek() == '=')
        error(89);
    if (stateid == 0)
        needdataroom(declaredcells(decl));
    cell size = 1;
    initials(isarray ? K_ARRAY : K_VARIABLE, decl.packed, decl.tag, &size, decl.dim, decl.numdim, decl.names);
    if (litidx > size) {
        error(10);
        litidx = 0;
    }
    cell address = glb_declared * pc_cellsize;
    bool fresh = true;
    if (stateid != 0) {
        litidx = 0;   // state variables share cells and start at zero
        cell shared = sharedaddress(sym, stateid, size);
        if (shared >= 0) {
            address = shared;
            fresh = false;
        }
    }
    if (fresh) {
        needdataroom(size);
        dumplits();
        dumpzero(size - litidx);
    }
    litidx = 0;

    if (sym == nullptr) {
        sym = addvariable(decl.name, address, isarray ? K_ARRAY : K_VARIABLE, S_GLOBAL, decl.tag, decl.dim,
                          decl.names, decl.numdim, decl.packed ? U_NATIVE : 0);
        if (sym != nullptr)
            decl.release();
    } else {
        setaddress(sym, address);
        sym->code_end = code_idx;
        sym->usage = static_cast<std::uint16_t>(sym->usage | U_DEFINED);
    }
    if (sym != nullptr) {
        sym->code_end = code_idx;
        if (stateid != 0) {
            if (sym->states == nullptr)
                sym->states = new statelist_t{};
            attachstatelist(sym, stateid);
        }
        if (ispublic)
            sym->usage = static_cast<std::uint16_t>(sym->usage | U_PUBLIC);
        if (fconst)
            sym->usage = static_cast<std::uint16_t>(sym->usage | U_DECLARED);
        if (fstock)
            sym->usage = static_cast<std::uint16_t>(sym->usage | U_STOCK);
        if (fstatic)
            sym->file_scope = fcurrent;
    }
    decl.freenames();
    if (skipping) {
        code_idx = saved_code;
        sc_status = 2;
    } else if (fresh) {
        glb_declared += size;
    }
}

}  // namespace

void check_fieldoffsets(constval_t* const names[], int numdim) {
    // Every dimension but the last is indexed through its field list, one cell per field.
    for (int level = 0; level < numdim - 1; ++level) {
        const constval_t* list = names[level];
        if (list == nullptr)
            continue;
        for (const constval_t* field = list->next; field != nullptr && field->next != nullptr; field = field->next) {
            if (field->next->value - field->value != 1) {
                error(93);
                break;
            }
        }
    }
}

cell packedcells(cell bytes) {
    return bytes / pc_cellsize + (bytes % pc_cellsize != 0 ? 1 : 0);   // no overflow near the largest size
}

cell needsub(int match, constval_t** namelist) {
    if (namelist != nullptr)
        *namelist = nullptr;
    if (matchtoken(match))
        return 0;
    int saved_allowtags = sc_allowtags;
    sc_allowtags = 1;
    pc_addtag(nullptr);   // an optional tag on the size
    sc_allowtags = saved_allowtags;
    if (match == ']' && lexpeek() == TK_FIELD) {
        if (namelist == nullptr) {
            error(51);
            int depth = 0;
            cell val;
            char* str;
            for (;;) {
                int tok = lex(&val, &str);
                if (tok == 0 || tok == ';' || tok == TK_TERM || tok == TK_ENDEXPR) {
                    lexpush();
                    return 0;
                }
                if (tok == '[' || tok == '{')
                    ++depth;
                else if ((tok == ']' || tok == '}') && depth-- == 0)
                    return 0;
            }
        }
        auto* root = new (std::nothrow) constval_t{};
        if (root == nullptr) {
            error(103);
            return 0;
        }
        // A fatal error while the fields are read leaves through the non-local exit.
        struct ListGuard {
            constval_t* list;
            ~ListGuard() { delete_fieldlist(list); }
        } guard{root};
        cell offset = 0;
        do {
            sc_allowtags = 1;
            int tag = pc_addtag(nullptr);
            sc_allowtags = saved_allowtags;
            cell val;
            char* str;
            if (lex(&val, &str) != TK_FIELD) {
                error(20, str);
                break;
            }
            char name[sNAMEMAX + 1];
            copyname(name, sizeof name, str);
            cell size = 1;
            bool packed = false;
            int open = 0;
            if (matchtoken('['))
                open = ']';
            else if (matchtoken('{'))
                open = '}';
            if (open != 0) {
                size = 0;
                if (!matchtoken(open)) {
                    cell value = 0;
                    int vtag = 0;
                    if (!constexprpwn(&value, &vtag, nullptr) || (sc_rationaltag != 0 && vtag == sc_rationaltag) ||
                        value <= 0)
                        error(9);
                    size = value;
                    needtoken(open);
                }
                if (open == '}') {
                    size = packedcells(size);
                    packed = true;
                }
                if (lexpeek() == '[' || lexpeek() == '{') {
                    error(53);
                    needsub(lexpeek() == '[' ? ']' : '}', nullptr);
                }
                if (size <= 0) {
                    error(9);
                    size = 1;
                }
            }
            constval_t* field = append_constval(root, name, offset, tag);
            if (field != nullptr)
                field->flag = packed ? 1 : 0;
            offset += size;
        } while (matchtoken(','));
        append_constval(root, "", offset, 0);
        needtoken(match);
        guard.list = nullptr;
        *namelist = root;
        return offset;
    }
    cell value = 0;
    int tag = 0;
    constexprpwn(&value, &tag, nullptr);
    if (value < 0 || (sc_rationaltag != 0 && tag == sc_rationaltag)) {
        error(9);
        value = 1;
    }
    needtoken(match);
    return value;
}

int getstates(const char* funcname) {
    if (!matchtoken('<'))
        return 0;
    if (matchtoken('>'))
        return -1;
    // A fatal error leaves the list through the non-local exit: the guard frees the state
    // numbers and gives the tag setting back then as well.
    struct ListGuard {
        int saved_allowtags = sc_allowtags;
        int* list = nullptr;
        ListGuard() = default;
        ListGuard(const ListGuard&) = delete;
        ListGuard& operator=(const ListGuard&) = delete;
        ~ListGuard() {
            std::free(list);
            sc_allowtags = saved_allowtags;
        }
    } guard;
    sc_allowtags = 1;
    int fsa = -1;
    int*& list = guard.list;
    int listsize = 0;
    int count = 0;
    cell val;
    char* str;
    do {
        int tok = lex(&val, &str);
        constval_t* automaton = nullptr;
        if (tok == TK_LABEL) {
            automaton = automaton_add(str);
            tok = lex(&val, &str);
        } else if (fsa < 0) {
            automaton = automaton_add("");
        } else {
            automaton = automaton_findid(fsa);
        }
        if (tok != TK_SYMBOL) {
            lexpush();
            needtoken(TK_SYMBOL);
            break;
        }
        if (automaton == nullptr)
            break;
        if (fsa < 0)
            fsa = automaton->index;
        else if (automaton->index != fsa)
            error(83, funcname);
        constval_t* state = state_add(str, fsa);
        if (state != nullptr)
            state_buildlist(&list, &listsize, &count, static_cast<int>(state->value));
    } while (matchtoken(','));
    needtoken('>');
    sc_allowtags = guard.saved_allowtags;
    int id = 0;
    if (count > 0 && fsa >= 0)
        id = state_addlist(list, count, fsa);
    return id;
}

statelist_t* attachstatelist(symbol_t* sym, int state_id) {
    if ((sym->usage & U_DEFINED) != 0 && !(sym->states != nullptr && state_id != 0))
        error(21, sym->name);
    if (state_id == 0)
        return nullptr;
    if (sym->states == nullptr) {
        sym->states = new (std::nothrow) statelist_t{};
        if (sym->states == nullptr) {
            error(103);
            return nullptr;
        }
    }
    statelist_t* entry = nullptr;
    for (statelist_t* item = sym->states->next; item != nullptr; item = item->next)
        if (item->list == state_id)
            entry = item;
    if (entry == nullptr) {
        entry = append_statelist(sym->states, state_id, 0, code_idx);
    } else if (entry->address != 0) {
        error(84, sym->name);
    } else {
        entry->address = code_idx;
    }
    if (state_id == -1 && sc_status != 1) {
        int entries = 0;
        for (statelist_t* item = sym->states->next; item != nullptr; item = item->next)
            ++entries;
        if (entries <= 1)
            error(85);
    }
    return entry;
}

void declglb(char* firstname, int firsttag, int fpublic, int fstatic, int fstock, int fconst) {
    for (;;) {
        Declarator decl;
        if (firstname != nullptr) {
            copyname(decl.name, sizeof decl.name, firstname);
            decl.tag = firsttag;
            firstname = nullptr;
        } else {
            decl.tag = pc_addtag(nullptr);
            if (!readname(decl)) {
                lexclr(1);
                return;
            }
        }
        declareglobal(decl, fpublic, fstatic, fstock, fconst);
        if (!matchtoken(','))
            break;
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
        copyname(name, sizeof name, str);
    }
    if (tok == TK_NATIVE) {
        error(42);
        lexclr(1);
        return;
    }
    if (tok == TK_OPERATOR) {
        lexpush();
        if (!newfunc(nullptr, tag, fpublic, fstatic, fstock))
            error(10);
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
    cell previous = 0;
    bool first = true;
    int sequence = 0;
    if (group)
        sequence = ++pc_enumsequence;
    for (;;) {
        int membertag = tag;
        cell val;
        char* str;
        if (group) {
            if (matchtoken('}'))
                break;
            int saved_allowtags = sc_allowtags;
            sc_allowtags = 1;
            int tok = lex(&val, &str);
            sc_allowtags = saved_allowtags;
            if (tok == TK_LABEL)
                membertag = pc_addtag(str);
            else
                lexpush();
        }
        int tok = lex(&val, &str);
        if (tok != TK_SYMBOL) {
            error(20, str);
            lexclr(1);
            return;
        }
        char name[sNAMEMAX + 1];
        copyname(name, sizeof name, str);
        cell value = 0;
        int exprtag = membertag;
        bool given = group ? matchtoken('=') != 0 : needtoken('=') != 0;
        if (given) {
            int index = 0;
            cell cidx = 0;
            bool ownstaging = !staging;   // switching staging on afresh would drop text staged outside
            if (ownstaging)
                stgset(1);
            stgget(&index, &cidx);
            int ident = expression(&value, &exprtag, nullptr, 0, nullptr);
            stgdel(index, cidx);
            if (ownstaging)
                stgset(0);
            if (ident != iCONSTEXPR) {
                error(8);
                value = 0;
                exprtag = 0;
            }
            if (membertag != 0 && !matchtag(membertag, exprtag, 1))
                error(213);
        } else if (group) {
            if (first)
                error(91);
            value = first ? 0 : previous + 1;
        }
        first = false;
        previous = value;
        int vtag = membertag != 0 || !given ? membertag : exprtag;   // an untagged name takes the value's tag
        symbol_t* sym = vclass == S_GLOBAL ? findglb(name, 0) : findloc(name);
        if (sym == nullptr && vclass != S_GLOBAL && findconst(name) != nullptr && findconst(name)->scope != S_GLOBAL)
            sym = findconst(name);
        if (sym != nullptr && sym->kind == K_CONSTEXPR && sym->tag == vtag) {
            if (sym->address != value) {
                error(201, name);
                sym->address = value;
            }
        } else if (sym != nullptr && (vclass == S_GLOBAL || sym->block_level == nestlevel)) {
            error(21, name);
        } else {
            sym = addsym(name, value, K_CONSTEXPR, vclass, vtag, U_DEFINED);
            if (sym != nullptr) {
                if (sc_status == 0)
                    sym->usage = static_cast<std::uint16_t>(sym->usage | U_DECLARED);
                if (group)
                    sym->info = sequence;
                if (vclass != S_GLOBAL)
                    sym->block_level = nestlevel;
            }
        }
        if (!group) {
            if (!matchtoken(','))
                break;
        } else if (!matchtoken(TK_SEPARATOR)) {
            needtoken('}');
            break;
        }
    }
    if (matchtoken(TK_TERM) == 0)
        needtoken(TK_TERM);
    else
        matchtoken(';');
}

void declloc(int fstatic) {
    for (;;) {
        Declarator decl;
        int fconst = matchtoken(TK_CONST);
        decl.tag = pc_addtag(nullptr);
        if (!readname(decl)) {
            lexclr(1);
            litidx = litidx < 0 ? 0 : litidx;
            return;
        }
        if (decl.name[0] == '@')
            error(56, decl.name);
        if (symbol_t* same = findloc(decl.name); same != nullptr) {
            if (same->block_level == nestlevel && same->kind != K_LABEL)
                error(21, decl.name);
            else if (!undefined_vars)
                error(219, decl.name);
        } else if (findglb(decl.name, 0) != nullptr && !undefined_vars) {
            error(219, decl.name);
        }
        readdimensions(decl);
        if (getstates(decl.name) != 0)
            error(88);
        bool isarray = decl.numdim > 0;
        symbol_t* sym = nullptr;
        if (fstatic || isarray) {
            aligndata(false);
            int startlit = litidx;
            if (fstatic)
                needdataroom(startlit + declaredcells(decl));
            cell size = 1;
            initials(isarray ? K_ARRAY : K_VARIABLE, decl.packed, decl.tag, &size, decl.dim, decl.numdim, decl.names);
            if (size == 0) {
                litidx = startlit;
                lexclr(1);
                return;
            }
            if (fstatic) {
                needdataroom(startlit + size);
                cell addr = (glb_declared + startlit) * pc_cellsize;
                // the zeros up to the variable's size go ahead as a count, not cell by cell
                if (const cell zeros = size - (litidx - startlit); zeros > 0)
                    litplace(zeros);
                sym = addvariable(decl.name, addr, isarray ? K_ARRAY : K_VARIABLE, S_STATIC, decl.tag, decl.dim,
                                  decl.names, decl.numdim, decl.packed ? U_NATIVE : 0);
            } else {
                declared += size;
                cell addr = -declared * pc_cellsize;
                sym = addvariable(decl.name, addr, K_ARRAY, S_LOCAL, decl.tag, decl.dim, decl.names,
                                  decl.numdim, decl.packed ? U_NATIVE : 0);
                markexpr(2, decl.name, addr);
                modstk(static_cast<int>(-size * pc_cellsize));
                if (curfunc != nullptr && curfunc->info < declared + 1)
                    curfunc->info = declared + 1;
                // trailing zeros need no literal: the fill covers them
                while (litidx > startlit && litq[litidx - 1] == 0)
                    litidx--;
                cell count = litidx - startlit;
                if (sym != nullptr) {
                    if (count < size)
                        fillarray(sym, size * pc_cellsize, 0);
                    if (count > 0) {
                        bool same = true;
                        for (int i = startlit + 1; i < litidx; ++i)
                            same = same && litq[i] == litq[startlit];
                        if (same) {
                            fillarray(sym, count * pc_cellsize, litq[startlit]);
                            litidx = startlit;
                        } else {
                            ldconst((glb_declared + startlit) * pc_cellsize, sPRI);
                            address(sym, sALT);
                            memcopy(count * pc_cellsize);
                        }
                    }
                    markusage(sym, U_WRITTEN);
                }
            }
            if (sym != nullptr)
                decl.release();
        } else {
            declared += 1;
            cell addr = -declared * pc_cellsize;
            int saved_staging = staging;
            if (!staging)
                stgset(1);
            int index = 0;
            cell cidx = 0;
            stgget(&index, &cidx);
            sym = addvariable(decl.name, addr, K_VARIABLE, S_LOCAL, decl.tag, nullptr, nullptr, 0, 0);
            markexpr(2, decl.name, addr);
            modstk(-pc_cellsize);
            if (curfunc != nullptr && curfunc->info < declared + 1)
                curfunc->info = declared + 1;
            int tag = decl.tag;
            bool initialised = matchtoken('=') != 0;
            if (initialised) {
                doexpr(0, 0, 0, 0, &tag, nullptr, 1);
            } else {
                ldconst(0, sPRI);
            }
            if (sym != nullptr) {
                value lval{};
                lval.sym = sym;
                lval.ident = K_VARIABLE;
                lval.tag = decl.tag;
                check_userop(nullptr, tag, decl.tag, 2, nullptr, &tag);
                std::uint16_t usage = sym->usage;
                store(&lval);
                if (!initialised)
                    sym->usage = usage;   // a variable without initialiser is not written yet
                markexpr(0, nullptr, 0);
                if (initialised && !matchtag(decl.tag, tag, 1))
                    error(213);
            }
            if (!saved_staging) {
                stgout(index);
                stgset(0);
            }
        }
        if (sym != nullptr) {
            sym->block_level = nestlevel;
            if (fconst)
                sym->usage = static_cast<std::uint16_t>(sym->usage | U_DECLARED);
        }
        if (!matchtoken(','))
            break;
    }
    needtoken(TK_TERM);
}
