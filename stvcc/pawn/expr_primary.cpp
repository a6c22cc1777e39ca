// Unary, postfix and primary expressions: the compile-time operators (defined, sizeof,
// tagof, state), tag overrides, constants, names, literals, indexing and calls.
#include <cstring>

#include "stvcc/pawn/expr_shared.h"

namespace {

// Parses the tightest-binding operands of an expression and emits their code, with hier2 as the
// way in. Prefix operators recurse into hier2; other tokens go through primary, then postfix for
// indexes and calls, then postincdec. They share one value record that describes the operand,
// while its address or content travels in PRI. A result of 1 means a modifiable operand that
// rvalue still has to load. After an error most paths substitute constant 0 so that parsing can go
// on, and unknown functions are entered while sc_status is 1.
void makeconst(value* lval, cell val, int tag) {
    *lval = value{};
    lval->ident = iCONSTEXPR;
    lval->constval = val;
    lval->tag = tag;
}

// Locals are searched first, so they hide globals of the same name.
symbol_t* findvariable(const char* name) {
    symbol_t* sym = findloc(name);
    if (sym == nullptr)
        sym = findglb(name, 1);
    return sym;
}

// Skips tokens up to the closing character of an index that cannot be compiled.
void skipto(int close) {
    // Field selection has no closing character, so there is nothing to skip.
    if (close == 0)
        return;
    // Brackets of all kinds share one depth count, and the closing character is accepted at depth
    // 0. After "a[" the rest "b[1]]" goes to depth 1, back to 0, and ends at the second "]".
    int depth = 0;
    cell val;
    char* str;
    for (;;) {
        int tok = lex(&val, &str);
        // Tokens that end the statement are pushed back, so a missing bracket does not swallow the
        // code after it.
        if (tok == 0 || tok == TK_ENDEXPR || tok == ';' || tok == TK_TERM) {
            lexpush();
            return;
        }
        if (tok == '[' || tok == '{' || tok == '(')
            ++depth;
        else if ((tok == ']' || tok == '}' || tok == ')') && depth > 0)
            --depth;
        else if (tok == close)
            return;
    }
}

// Parses and drops an argument list that cannot be called.
void skiparguments() {
    if (matchtoken(')'))
        return;
    do {
        value ignored{};
        hier14(&ignored);
    } while (matchtoken(','));
    needtoken(')');
}

// Changes the operand first and loads it afterwards, so the result in PRI is the new value;
// postincdec keeps the old one. The result is no longer an lvalue, so it cannot be assigned to.
int preincdec(int tok, value* lval) {
    if (tok == TK_INC && lexpeek() == TK_NEW) {
        error(22, "new");
        makeconst(lval, 0, 0);
        return 0;
    }
    int lvalue = plnge1(hier2, lval);
    // A symbol with U_DECLARED set is refused here just like an operand that is not an lvalue.
    if (!lvalue || (lval->sym != nullptr && (lval->sym->usage & U_DECLARED) != 0)) {
        error(22, symname_or(lval, "-unknown-"));
        makeconst(lval, 0, 0);
        return 0;
    }
    if (!check_userop(tok == TK_INC ? user_inc : user_dec, lval->tag, 0, 1, lval, &lval->tag)) {
        if (tok == TK_INC)
            inc(lval);
        else
            dec(lval);
    }
    rvalue(lval);
    lval->ident = iEXPRESSION;
    lval->arrayidx = nullptr;
    pc_sideeffect = 1;
    return 0;
}

// The operand is parsed by hier2, so in "-~x" the inner operator is applied first. For constants
// the operation is both emitted and folded into constval, so the value stays usable where a
// constant is required.
int unaryop(int tok, value* lval) {
    int lvalue = plnge1(hier2, lval);
    if (isArrayIdent(lval->ident)) {
        error(33, symname_or(lval, "-unknown-"));
        makeconst(lval, 0, 0);
        return 0;
    }
    if (lvalue)
        rvalue(lval);
    else if (lval->ident == iCONSTEXPR)
        ldconst(lval->constval, sPRI);
    bool isconst = lval->ident == iCONSTEXPR;
    lval->arrayidx = nullptr;
    if (tok == '~') {
        invert();
        lval->constval = wrapcell(~lval->constval);
    } else if (tok == '!') {
        // A user-defined operator runs at run time, so its result can no longer count as a
        // constant.
        if (check_userop(lneg, lval->tag, 0, 1, nullptr, &lval->tag)) {
            lval->ident = iEXPRESSION;
            lval->constval = 0;
            return 0;
        }
        lneg();
        lval->constval = lval->constval == 0 ? 1 : 0;
        lval->tag = kBoolTag;
    } else {   // '-'
        if (isconst && sc_rationaltag != 0 && lval->tag == sc_rationaltag) {
            if (rational_digits == 0) {
                // With no fixed digits, negation flips the top bit: 0x3F800000 becomes 0xBF800000
                // in a 4-byte cell. With digits the value is negated as an integer.
                int bit = pc_cellsize == 4 ? 31 : 63;
                lval->constval = static_cast<cell>(static_cast<ucell>(lval->constval) ^ (ucell{1} << bit));
            } else {
                lval->constval = static_cast<cell>(ucell{0} - static_cast<ucell>(lval->constval));
            }
            return 0;
        }
        if (check_userop(neg, lval->tag, 0, 1, nullptr, &lval->tag)) {
            lval->ident = iEXPRESSION;
            lval->constval = 0;
            return 0;
        }
        neg();
        // Subtracting as unsigned avoids signed overflow for the smallest cell value; wrapcell
        // then brings the result back to cell width.
        lval->constval = wrapcell(static_cast<cell>(ucell{0} - static_cast<ucell>(lval->constval)));
    }
    if (!isconst) {
        lval->ident = iEXPRESSION;
        lval->sym = nullptr;
    }
    return 0;
}

void dodefined(value* lval) {
    // Opening parentheses are counted so that the same number can be demanded after the name;
    // dosizeof and dotagof do the same.
    int parens = 0;
    while (matchtoken('('))
        ++parens;
    cell val;
    char* str;
    int result = 0;
    if (lex(&val, &str) == TK_SYMBOL) {
        char name[sNAMEMAX + 1];
        copyname(name, sizeof name, str);
        result = is_defined_name(name) ? 1 : 0;
    } else {
        error_suggest(20, str, 1);
    }
    while (parens-- > 0)
        needtoken(')');
    makeconst(lval, result, kBoolTag);
}

// Field entry of a named-index list, or null.
constval_t* findfield(constval_t* names, const char* field) {
    // The list head carries no field, and the last entry is not matched either, so a field that is
    // returned has a successor.
    for (constval_t* entry = names != nullptr ? names->next : nullptr; entry != nullptr; entry = entry->next)
        if (entry->next != nullptr && std::strcmp(entry->name, field) == 0)
            return entry;
    return nullptr;
}

// Walks "[]" and field selectors after an array name; returns the selected dimension's
// symbol and the field when one was named (sizeof and tagof share it).
symbol_t* selectdimension(symbol_t* sym, constval_t** field, bool* failed) {
    *field = nullptr;
    *failed = false;
    // Each "[]" steps down to the dependent symbol of the next dimension, and a field name ends
    // the walk. Both ".name" and "[.name]" are accepted.
    for (;;) {
        cell val;
        char* str;
        bool bracket = matchtoken('[') != 0;
        bool named = false;
        char fieldname[sNAMEMAX + 1] = "";
        if (matchtoken(TK_FIELD)) {
            tokeninfo(&val, &str);
            copyname(fieldname, sizeof fieldname, str);
            named = true;
        }
        if (bracket)
            needtoken(']');
        if (!bracket && !named)
            return sym;
        if (named) {
            if (sym->dim_names == nullptr) {
                error(94, sym->name);
                *failed = true;
                return sym;
            }
            constval_t* entry = findfield(sym->dim_names, fieldname);
            if (entry == nullptr) {
                error_suggest_list(80, fieldname, sym->dim_names);
                *failed = true;
                return sym;
            }
            // Fields may be named on the last dimension only, the one with dim_level 0.
            if (sym->dim_level > 0) {
                error(48);
                *failed = true;
                return sym;
            }
            *field = entry;
            return sym;
        }
        // A bare "[]" needs a dimension below the current one. If one step already led to
        // dim_level 0, a second "[]" ends here with error 28.
        if (sym->dim_level == 0) {
            error(28, sym->name);
            *failed = true;
            return sym;
        }
        symbol_t* sub = finddepend(sym);
        if (sub == nullptr) {
            error(28, sym->name);
            *failed = true;
            return sym;
        }
        sym = sub;
    }
}

void dosizeof(value* lval) {
    int parens = 0;
    while (matchtoken('('))
        ++parens;
    // Set before parsing, so each error path below leaves a constant 0 behind.
    makeconst(lval, 0, 0);
    cell val;
    char* str;
    if (lex(&val, &str) != TK_SYMBOL) {
        error_suggest(20, str, 1);
    } else {
        char name[sNAMEMAX + 1];
        copyname(name, sizeof name, str);
        symbol_t* sym = findvariable(name);
        if (sym == nullptr) {
            error_suggest(17, name, 1);
        } else if (sym->kind == K_CONSTEXPR) {
            error(39, name);
        } else if (sym->kind == K_FUNCTN || sym->kind == K_REFFUNC) {
            error(72);
        } else if ((sym->usage & U_DEFINED) == 0) {
            error_suggest(17, name, 1);
        } else {
            markusage(sym, U_READ);
            // Anything that is not an array counts as one cell. For an array the size is that of
            // the selected field or dimension, so an array of 5 cells gives 5.
            cell size = 1;
            if (isArrayIdent(sym->kind)) {
                constval_t* field = nullptr;
                bool failed = false;
                symbol_t* dim = selectdimension(sym, &field, &failed);
                size = field != nullptr ? fieldsize(field) : dim->dim_or_args;
                // After a failed selection the size becomes 1, which prevents warning 224 on top
                // of the error already given.
                if (failed)
                    size = 1;
                else if (size == 0 && exprmarker == nullptr)   // quiet in a directive's expression
                    error(224, name);
            }
            lval->constval = size;
        }
    }
    while (parens-- > 0)
        needtoken(')');
}

void dotagof(value* lval) {
    int saved_allowtags = sc_allowtags;
    // Tag names must be recognised here whatever the surrounding context allows; the caller's
    // setting returns once the parentheses are closed.
    sc_allowtags = 1;
    int parens = 0;
    while (matchtoken('('))
        ++parens;
    int tag = 0;
    cell val;
    char* str;
    int tok = lex(&val, &str);
    if (tok == TK_LABEL) {
        tag = pc_addtag(str);
    } else if (tok == TK_SYMBOL) {
        char name[sNAMEMAX + 1];
        copyname(name, sizeof name, str);
        symbol_t* sym = findvariable(name);
        // A function is accepted before it is defined, while other symbols need U_DEFINED.
        if (sym == nullptr || ((sym->usage & U_DEFINED) == 0 && sym->kind != K_FUNCTN)) {
            error_suggest(17, name, 1);
        } else {
            tag = sym->tag;
            if (isArrayIdent(sym->kind)) {
                constval_t* field = nullptr;
                bool failed = false;
                selectdimension(sym, &field, &failed);
                if (field != nullptr)
                    tag = field->index;
            }
        }
    } else {
        error_suggest(20, str, 1);
    }
    while (parens-- > 0)
        needtoken(')');
    sc_allowtags = saved_allowtags;
    // A nonzero tag is exported and its number carries the TAG_EXPORTED bit. Tag 0 stays a plain 0
    // and exports nothing.
    if (tag != 0) {
        exporttag(tag);
        makeconst(lval, static_cast<cell>(static_cast<std::uint32_t>(tag) | TAG_EXPORTED), 0);
    } else {
        makeconst(lval, 0, 0);
    }
}

void dostate(value* lval) {
    constval_t* automaton = nullptr;
    constval_t* state = nullptr;
    // Compares the automaton's variable with the number of the named state, leaving the outcome in
    // PRI. If the lookup fails it has reported why, and no comparison is emitted, yet the operand
    // is still typed as a boolean expression.
    if (sc_getstateid(&automaton, &state, nullptr)) {
        loadreg(automaton->value, sALT);
        ldconst(state->value, sPRI);
        ob_eq();
    }
    *lval = value{};
    lval->ident = iEXPRESSION;
    lval->tag = kBoolTag;
}

// "[" values "]" or "{" values "}": every element a constant, stored in the literal queue.
void literalarray(int open, value* lval) {
    int close = open == '[' ? ']' : '}';
    bool packed = open == '{';
    // Remembers where this array begins in the literal queue; both its address and its length are
    // derived from it.
    int start = litidx;
    int tag = 0;
    bool first = true;
    Packer packer;
    if (!matchtoken(close)) {
        do {
            int index = 0;
            cell cidx = 0;
            // Marks the staging buffer so that the code hier14 emits for an element can be
            // dropped: the value goes into the literal queue, not into a register.
            bool staged = stgget(&index, &cidx) != 0;
            value element{};
            hier14(&element);
            if (staged)
                stgdel(index, cidx);
            if (element.ident != iCONSTEXPR) {
                error(8);
                // A placeholder zero keeps the element count right after an element that is not
                // constant.
                element.constval = 0;
            }
            // The first element decides the tag of the whole array, and later ones that differ
            // draw warning 213.
            if (first)
                tag = element.tag;
            else if (element.tag != tag)
                error(213);
            first = false;
            if (!packed) {
                litadd(element.constval);
                continue;
            }
            if (element.constval < 0 || element.constval > 255)
                error(43);
            packer.add(element.constval);
        } while (matchtoken(','));
        if (!needtoken(close))
            lexclr(0);
    }
    // Must come before the length is taken from litidx, since the last packed cell may be only
    // partly filled.
    packer.flush();
    // Literals are addressed after the declared globals: with 10 cells declared, start 2 and
    // 4-byte cells the address is 48.
    ldconst((glb_declared + start) * pc_cellsize, sPRI);
    *lval = value{};
    lval->ident = K_ARRAY;
    // The length is positive here, whereas a string literal in primary stores its length negated.
    lval->constval = litidx - start;
    lval->ispacked = packed ? 1 : 0;
    lval->tag = tag;
}

// Result flags of a primary that the postfix forms need.
struct PrimaryInfo {
    bool computed = false;   // parenthesised expression or computed value
};

// Returns 1 for a scalar variable, whose value is not loaded yet. Constants and array addresses
// are put in PRI at once and return 0. A parenthesised expression passes on the result of its last
// part.
int primary(value* lval, PrimaryInfo* info) {
    cell val;
    char* str;
    int tok = lex(&val, &str);
    switch (tok) {
    case '(': {
        // Inside parentheses the test context is off and tags are allowed. Both settings are put
        // back afterwards, but sc_allowproccall stays 0, so no call without parentheses can
        // follow.
        int saved_intest = sc_intest, saved_allowtags = sc_allowtags;
        sc_intest = 0;
        sc_allowtags = 1;
        sc_allowproccall = 0;
        int lvalue;
        // Each comma starts a fresh value, so the last expression gives the result.
        do {
            *lval = value{};
            lvalue = hier14(lval);
        } while (matchtoken(','));
        if (!needtoken(')'))
            lexclr(0);
        sc_intest = saved_intest;
        sc_allowtags = saved_allowtags;
        info->computed = true;
        return lvalue;
    }
    case TK_NUMBER:
        ldconst(val, sPRI);
        makeconst(lval, val, 0);
        info->computed = true;
        return 0;
    case TK_RATIONAL:
        ldconst(val, sPRI);
        makeconst(lval, val, sc_rationaltag);
        info->computed = true;
        return 0;
    case TK_STRING:
    case TK_PACKSTRING:
        ldconst((glb_declared + val) * pc_cellsize, sPRI);
        *lval = value{};
        lval->ident = K_ARRAY;
        // val is the string's position in the literal queue. With val 4 and litidx 7 the stored
        // length is -3, the sign marking a string.
        lval->constval = -(litidx - val);
        lval->ispacked = tok == TK_PACKSTRING ? 1 : 0;
        return 0;
    case '[':
    case '{':
        literalarray(tok, lval);
        return 0;
    case TK_SYMBOL:
        break;
    default:
        error(29);
        // tokens that end the expression stay for the construct around it (the lexer
        // yields 127 only for the end marker of a directive's expression)
        if (tok == ';' || tok == '}' || tok == ',' || tok == TK_ENDEXPR || tok == 0 || tok == TK_TERM || tok == 127)
            lexpush();
        makeconst(lval, 0, 0);
        info->computed = true;
        return 0;
    }

    char name[sNAMEMAX + 1];
    copyname(name, sizeof name, str);
    // Kept because an unknown function has no symbol; postfix takes the name from here to enter or
    // report it.
    copyname(lastsymbol, sizeof lastsymbol, name);
    *lval = value{};
    // Constants are looked up before variables, so a constant wins over a variable of the same
    // name.
    if (symbol_t* constant = findconst(name); constant != nullptr) {
        markusage(constant, U_READ);
        ldconst(constant->address, sPRI);
        makeconst(lval, constant->address, constant->tag);
        lval->sym = constant;
        return 0;
    }
    symbol_t* sym = findloc(name);
    if (sym != nullptr && sym->kind == K_LABEL) {
        error(29);
        makeconst(lval, 0, 0);
        info->computed = true;
        return 0;
    }
    if (sym == nullptr)
        sym = findglb(name, 1);
    if (sym != nullptr) {
        if (sym->kind == K_FUNCTN || sym->kind == K_REFFUNC) {
            lval->sym = sym;
            lval->ident = static_cast<char>(sym->kind);
            lval->tag = sym->tag;
            if ((sym->usage & U_DECLARED) == 0) {
                error_suggest(17, name, 1);
                // Without a symbol, postfix will not try to call the undefined function as a
                // procedure. If "(" follows, the symbol is kept so the call can still be parsed.
                if (lexpeek() != '(')
                    lval->sym = nullptr;
            }
            return 0;
        }
        if (isArrayIdent(sym->kind)) {
            // An array is represented by its address, which doindex expects to find in PRI.
            address(sym, sPRI);
            lval->sym = sym;
            lval->ident = static_cast<char>(sym->kind);
            lval->tag = sym->tag;
            lval->ispacked = packedarray(sym) ? 1 : 0;
            return 0;
        }
        if (sym->scope == S_GLOBAL && (sym->usage & U_DEFINED) == 0)
            error_suggest(17, name, 1);
        lval->sym = sym;
        lval->ident = static_cast<char>(sym->kind);
        lval->tag = sym->tag;
        return 1;
    }
    // While sc_status is 1, an unknown name at a place where procedure calls are allowed is taken
    // for a function defined later, as in "foo 1, 2". A binary operator after the name, as in "foo
    // = 1", rules that out.
    if (sc_allowproccall && !isbinaryop(lexpeek()) && sc_status == 1) {
        sym = fetchfunc(name, 0);
        if (sym == nullptr)
            error(103);
        lval->sym = sym;
        lval->ident = K_FUNCTN;
        return 0;
    }
    error_suggest(17, name, 1);
    makeconst(lval, 0, 0);
    return 0;
}

// One index or field selection on an array value; the array address is in PRI.
void doindex(int tok, const char* fieldtoken, value* lval) {
    symbol_t* sym = lval->sym;
    int close = tok == '[' ? ']' : tok == '{' ? '}' : 0;
    // A field wider than one cell leaves its size in constval, so it can be indexed once more as a
    // small array. A 4-cell field then accepts "[3]" but not "[4]".
    bool slice = isElementIdent(lval->ident) && lval->constval > 1;
    if (sym == nullptr) {
        error(28, lastsymbol[0] != '\0' ? lastsymbol : "<unknown>");
        skipto(close);
        return;
    }
    if (!isArrayIdent(lval->ident) && !slice) {
        error(28, sym->name);
        skipto(close);
        return;
    }
    if (tok == '{' && sym->dim_level > 0 && !slice)
        error(51);
    cell size = slice ? lval->constval : sym->dim_or_args;
    bool packedvalue = lval->ispacked != 0;
    constval_t* names = slice ? nullptr : sym->dim_names;
    int index = 0;
    cell cidx = 0;
    // The mark is taken before the push so that a constant index can delete both the push and its
    // own code.
    bool staged = stgget(&index, &cidx) != 0;
    // Keeps the array address while the index expression uses the registers.
    pushreg(sPRI);

    value idx{};
    constval_t* field = nullptr;
    char fieldname[sNAMEMAX + 1] = "";
    if (fieldtoken != nullptr) {
        copyname(fieldname, sizeof fieldname, fieldtoken);
    } else if (matchtoken(TK_FIELD)) {
        cell val;
        char* str;
        tokeninfo(&val, &str);
        copyname(fieldname, sizeof fieldname, str);
    }
    if (fieldname[0] != '\0') {
        field = findfield(names, fieldname);
        if (field == nullptr) {
            char text[2 * sNAMEMAX + 2];
            std::snprintf(text, sizeof text, "%s.%s", sym->name, fieldname);
            error(94, text);
            // Index 0 stands in for an unknown field, which lets the rest of the expression be
            // parsed.
            makeconst(&idx, 0, 0);
        } else {
            if (tok == '{')
                error(51);
            // A field acts as a constant index, with its offset as the value and the tag held in
            // its index member.
            makeconst(&idx, field->value, field->index);
        }
    } else {
        if (hier14(&idx))
            rvalue(&idx);
        if (isArrayIdent(idx.ident))
            error(33, symname_or(&idx, "-unknown-"));
        if (names != nullptr)
            error(94, sym->name);
        // packing belongs to the last dimension; "[" on an outer one selects a row
        bool lastlevel = slice || sym->dim_level == 0;
        if (tok == '[' && packedvalue && lastlevel)
            error(229, sym->name);
        else if (tok == '{' && !packedvalue && lastlevel)
            error(229, sym->name);
    }
    if (close != 0 && !needtoken(close))
        lexclr(0);

    if (idx.ident == iCONSTEXPR) {
        // Either way PRI holds the array address again: the push is removed from the staged code,
        // or undone by a pop.
        if (staged)
            stgdel(index, cidx);
        else
            popreg(sPRI);
        // Records constant indexes per dimension for the caller that supplied the buffer. A
        // variable index below drops the buffer, since the element is then not known at compile
        // time.
        if (lval->arrayidx != nullptr && sym->dim_level >= 0 && sym->dim_level < sDIMEN_MAX)
            lval->arrayidx[sym->dim_level] = idx.constval;
        // Character indexes count bytes: 10 cells of 4 bytes allow {39} but reject {40}. Size 0
        // means the length is unknown, so just negative indexes are rejected.
        cell limit = tok == '{' ? size * pc_cellsize : size;
        if (idx.constval < 0 || (size != 0 && idx.constval >= limit))
            error(32, sym->name);
        if (tok == '{') {
            // characters are packed from the most significant byte: index 0 needs the
            // alignment as much as any other
            addconst(idx.constval);
            charalign();
        } else {
            // Turns a cell index into a byte offset, such as index 3 into 12 with 4-byte cells.
            addconst(static_cast<cell>(static_cast<ucell>(idx.constval) << cellshift()));
        }
    } else {
        lval->arrayidx = nullptr;
        // The check takes the highest valid index, not the size, and must run before the index is
        // scaled to an address.
        if (size != 0)
            ffbounds(tok == '{' ? size * pc_cellsize - 1 : size - 1);
        if (tok == '{')
            char2addr();
        else
            cell2addr();
        // The saved array address returns in ALT and is added to the scaled index in PRI.
        popreg(sALT);
        ob_add();
        if (tok == '{')
            charalign();
    }

    if (tok != '{' && field == nullptr && sym->dim_level > 0 && !slice) {
        // a further dimension: follow the indirection cell to the sub-array
        pushreg(sPRI);
        value cellvalue{};
        cellvalue.ident = iARRAYCELL;
        rvalue(&cellvalue);
        popreg(sALT);
        ob_add();
        symbol_t* sub = finddepend(sym);
        int tag = lval->tag;
        // Taken out before the record is reset, so that indexes of further dimensions still reach
        // the caller.
        cell* arrayidx = lval->arrayidx;
        *lval = value{};
        lval->sym = sub;
        lval->ident = K_REFARRAY;
        lval->tag = tag;
        lval->arrayidx = arrayidx;
        lval->ispacked = packedarray(sub) ? 1 : 0;
        return;
    }
    lval->ident = tok == '{' ? iARRAYCHAR : iARRAYCELL;
    lval->constval = 0;
    if (field != nullptr) {
        lval->tag = field->index;
        cell fsize = fieldsize(field);
        // A width above 1 is what makes the next call treat the element as a slice; 0 marks a
        // plain cell.
        lval->constval = fsize > 1 ? fsize : 0;
        lval->ispacked = field->flag != 0 ? 1 : 0;
    }
}

// Applies indexes and calls from left to right until another token appears, which is pushed back.
// Looping after a call lets its result be indexed or selected from directly.
int postfix(value* lval, int lvalue, const PrimaryInfo& info) {
    for (;;) {
        cell val;
        char* str;
        int tok = lex(&val, &str);
        // A field token after something that is neither an array nor an element introduces a call,
        // not a selection.
        bool call = tok == '(' || (tok == TK_FIELD && !isArrayIdent(lval->ident) && !isElementIdent(lval->ident));
        if (tok != '[' && tok != '{' && tok != '(' && tok != TK_FIELD) {
            lexpush();
            // A function name on its own is a call without parentheses, which is valid only while
            // sc_allowproccall is set; elsewhere it gives error 76.
            if (lval->sym != nullptr && lval->ident == K_FUNCTN) {
                if (sc_allowproccall) {
                    callfunction(lval->sym, lval, 0);
                } else {
                    error(76);
                    lval->ident = iEXPRESSION;
                }
            }
            return lvalue;
        }
        if (info.computed) {
            // A "{" after a computed expression is left to the caller without a message, while the
            // other selectors and calls are errors.
            if (!(tok == '{' && lval->ident == iEXPRESSION))
                error(29);
            lexpush();
            return lvalue;
        }
        if (call && (lval->ident == K_FUNCTN || lval->ident == K_REFFUNC || lval->sym == nullptr)) {
            // The field token goes back to the lexer so that callfunction can read it itself.
            if (tok == TK_FIELD)
                lexpush();
            symbol_t* sym = lval->sym;
            if (sym == nullptr) {
                // While sc_status is 1 the function may still be defined further on, so it is
                // entered and marked as read. Otherwise it is an error, and the arguments are
                // skipped to keep the parser in step.
                if (sc_status == 1) {
                    sym = fetchfunc(lastsymbol, 0);
                    if (sym == nullptr)
                        error(103);
                    markusage(sym, U_READ);
                } else {
                    error(12, lastsymbol);
                    if (tok == '(')
                        skiparguments();
                    makeconst(lval, 0, 0);
                    return 0;
                }
            } else if ((sym->usage & U_MISSING) != 0) {
                char display[2 * sNAMEMAX + 16];
                error(4, funcdisplayname(display, sym->name));
            }
            callfunction(sym, lval, tok == '(');
            lvalue = 0;
            continue;
        }
        if (call) {
            error(12, symname_or(lval, lastsymbol));
            if (tok == '(')
                skiparguments();
            makeconst(lval, 0, 0);
            return 0;
        }
        char fieldname[sNAMEMAX + 1] = "";
        if (tok == TK_FIELD)
            copyname(fieldname, sizeof fieldname, str);
        doindex(tok, tok == TK_FIELD ? fieldname : nullptr, lval);
        // An element can be assigned to, but a sub-array that still lacks an index cannot.
        lvalue = isElementIdent(lval->ident);
    }
}

int postincdec(value* lval, int lvalue) {
    // A terminator ends the operand, so a "++" that comes after it is not taken as a postfix
    // operator.
    int term = matchtoken(TK_TERM);
    if (term == 1)
        lexpush();
    if (term != 0)
        return lvalue;
    cell val;
    char* str;
    int tok = lex(&val, &str);
    if (tok != TK_INC && tok != TK_DEC) {
        lexpush();
        return lvalue;
    }
    if (!lvalue || (lval->sym != nullptr && (lval->sym->usage & U_DECLARED) != 0)) {
        error(22, symname_or(lval, "-unknown-"));
        makeconst(lval, 0, 0);
        return 0;
    }
    bool element = isElementIdent(lval->ident);
    // An element's address is in PRI. It is pushed, the value loaded and the two swapped, which
    // leaves the old value on the stack and the address in PRI for the store.
    if (element) {
        pushreg(sPRI);
        rvalue(lval);
        swap1();
    } else {
        rvalue(lval);
    }
    bool swapped = false;
    opfunc_t oper = tok == TK_INC ? user_inc : user_dec;
    bool saveold = !element && find_userop(oper, lval->tag, 0, 1, &swapped) != nullptr;
    if (saveold)
        pushreg(sPRI);   // the operator call leaves other values in the registers
    if (!check_userop(oper, lval->tag, 0, 1, lval, &lval->tag)) {
        if (tok == TK_INC)
            inc(lval);
        else
            dec(lval);
    }
    // Brings the old value back as the result: with x at 5, "x++" yields 5 and leaves x at 6.
    if (element || saveold)
        popreg(sPRI);
    lval->ident = iEXPRESSION;
    lval->arrayidx = nullptr;
    pc_sideeffect = 1;
    return 0;
}

}  // namespace

// "-" is not listed because it can also start an operand, so primary may read "foo -1" as a call
// of foo with the argument -1.
int isbinaryop(int tok) {
    switch (tok) {
    case '%': case '&': case '*': case '+': case '/': case '<': case '=': case '>': case '^': case '|':
        return 1;
    default:
        return tok >= TK_LOGOR && tok <= TK_SHR ? 1 : 0;
    }
}

int hier2(value* lval) {
    NestingGuard guard;
    cell val;
    char* str;
    int tok = lex(&val, &str);
    switch (tok) {
    case TK_INC:
    case TK_DEC:
        return preincdec(tok, lval);
    case '~':
    case '-':
    case '!':
        return unaryop(tok, lval);
    case TK_DEFINED:
        dodefined(lval);
        return 0;
    case TK_SIZEOF:
        dosizeof(lval);
        return 0;
    case TK_TAGOF:
        dotagof(lval);
        return 0;
    case TK_STATE:
        dostate(lval);
        return 0;
    // The override covers the whole operand that follows, prefix operators included. The tag is
    // set after the recursion because parsing the operand writes its own tag.
    case TK_LABEL: {
        int tag = pc_addtag(str);
        int lvalue = hier2(lval);
        lval->tag = tag;
        return lvalue;
    }
    default:
        break;
    }
    lexpush();
    PrimaryInfo info;
    // primary clears the record, so the caller's index buffer is saved here and put back before
    // postfix, where doindex fills it.
    cell* arrayidx = lval->arrayidx;
    int lvalue = primary(lval, &info);
    if (lval->arrayidx == nullptr)
        lval->arrayidx = arrayidx;
    lvalue = postfix(lval, lvalue, info);
    lvalue = postincdec(lval, lvalue);
    // A value that cannot be assigned to becomes a plain expression, except for constants, arrays
    // and functions, whose kind callers still need.
    if (!lvalue && lval->ident != iCONSTEXPR && lval->ident != K_ARRAY && lval->ident != K_REFARRAY &&
        lval->ident != K_FUNCTN && lval->ident != K_REFFUNC)
        lval->ident = iEXPRESSION;
    return lvalue;
}

// Reads a state name with an optional automaton label before it, as in "door:open". Returns 1 with
// both entries set, or 0 after reporting an error. If given, statename must have room for sNAMEMAX
// + 1 characters, and it is filled before the lookups, so it can be set even on failure.
int sc_getstateid(constval_t** automaton, constval_t** state, char* statename) {
    char name[sNAMEMAX + 1];
    char closest[sNAMEMAX + 1];
    cell val;
    char* str;
    *automaton = nullptr;
    *state = nullptr;
    int tok = lex(&val, &str);
    const char* fsaname = "";
    char fsabuf[sNAMEMAX + 1] = "";
    if (tok == TK_LABEL) {
        copyname(fsabuf, sizeof fsabuf, str);
        fsaname = fsabuf;
        tok = lex(&val, &str);
    }
    if (tok != TK_SYMBOL) {
        // Pushing the token back and then demanding a symbol makes needtoken report what was found
        // instead.
        lexpush();
        needtoken(TK_SYMBOL);
        return 0;
    }
    copyname(name, sizeof name, str);
    if (statename != nullptr)
        std::strcpy(statename, name);
    *automaton = automaton_find(fsaname, closest);
    if (*automaton == nullptr) {
        // A close match travels as notice 1 in the upper half of the packed number, and error
        // appends it to the message as a suggestion.
        if (closest[0] != '\0')
            error(withNotice(86, 1), fsaname, closest);
        else
            error(86, fsaname);
        return 0;
    }
    *state = state_find(name, static_cast<int>((*automaton)->index), closest);
    if (*state == nullptr) {
        const char* shown = fsaname[0] != '\0' ? fsaname : "<main>";
        if (closest[0] != '\0')
            error(withNotice(87, 1), name, shown, closest);
        else
            error(87, name, shown);
        return 0;
    }
    return 1;
}
