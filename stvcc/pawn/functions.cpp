// Function definitions, forward and native declarations, argument lists and
// user-defined operators.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "stvcc/pawn/expr_shared.h"
#include "stvcc/pawn/sc.h"

// Turns function headers into symbols and function bodies into code. One path handles native and
// forward declarations, the other definitions; both read the name, fetch the symbol and then read
// the argument list, which is stored on the symbol at the first declaration and compared at later
// ones. Operator functions are checked and renamed only after that, because the new name is built
// from the argument tags. A definition then parses its body with the argument locals in place,
// while the two globals below tell the statement parser which function it is in.
symbol_t* curfunc;
// Carries the return state of the body being compiled. newfunc seeds it from U_WRITTEN before the
// body and tests bit 0x04 afterwards to decide whether the function returns a value.
int rettype;

namespace {

// Result-tag rules of operator functions: comparisons give "bool:", the destructor nothing.
void checkOperatorResultTag(int opertok, int tag) {
    // Operators not listed, such as '+' or '=', may return any tag. A wrong tag is only reported;
    // parsing goes on.
    switch (opertok) {
    case '!':
    case '<':
    case '>':
    case TK_EQ:
    case TK_NE:
    case TK_LE:
    case TK_GE:
        if (tag != kBoolTag) error(63, "bool:");
        break;
    case '~':
        if (tag != 0) error(63, "_:");
        break;
    default:
        break;
    }
}

// The name after the tag of a definition or declaration: "exit", an identifier, or
// "operator" with its operator. 1 when read, 0 when the token is none of these,
// -1 when the operator cannot be overloaded (already reported).
int readFunctionName(int tok, const char* str, char* name, int tag, int* opertok) {
    *opertok = 0;
    if (tok == TK_EXIT) {
        copyname(name, sNAMEMAX + 1, "exit");
        return 1;
    }
    if (tok == TK_OPERATOR) {
        *opertok = operatorname(name);
        // operatorname has already reported the bad token, so -1 lets both callers leave without a
        // second message, while 0 still makes them report.
        if (*opertok == 0) return -1;
        checkOperatorResultTag(*opertok, tag);
        return 1;
    }
    if (tok != TK_SYMBOL) return 0;
    copyname(name, sNAMEMAX + 1, str);
    return 1;
}

// Decides whether a redeclared argument matches the recorded one. Tags are compared by position,
// so {A,B} and {B,A} differ even though they hold the same tags.
bool sameArg(const arginfo_t& a, const arginfo_t& b) {
    if (std::strcmp(a.name, b.name) != 0 || a.kind != b.kind || a.usage != b.usage) return false;
    if (a.numtags != b.numtags) return false;
    for (int i = 0; i < a.numtags; ++i)
        if (a.tags[i] != b.tags[i]) return false;
    if (a.numdim != b.numdim) return false;
    for (int i = 0; i < a.numdim; ++i) {
        if (a.dim[i] != b.dim[i]) return false;
        // A field list on one side only is already a mismatch; this test also guarantees that
        // compare_consttable gets two real lists.
        if ((a.dimnames[i] == nullptr) != (b.dimnames[i] == nullptr)) return false;
        if (a.dimnames[i] != nullptr && !compare_consttable(a.dimnames[i], b.dimnames[i])) return false;
    }
    if (a.defkind != b.defkind) return false;
    // Bits 0xC0 mark a sizeof or tagof default, which has no value yet and is compared by the name
    // and bracket levels it refers to. Testing one side is enough because the kinds were found
    // equal just above. A missing name counts as "" since strcmp cannot take null.
    if ((a.defkind & 0xC0) != 0) {
        const char* an = a.defsymname != nullptr ? a.defsymname : "";
        const char* bn = b.defsymname != nullptr ? b.defsymname : "";
        return std::strcmp(an, bn) == 0 && a.deflevels == b.deflevels;
    }
    if (a.defkind != 0) {
        if (a.kind == K_REFARRAY)
            return a.defarraycells == b.defarraycells && a.defarraysize == b.defarraysize && a.deftag == b.deftag;
        return a.defvalue == b.defvalue;
    }
    return true;
}

// An array whose cells an image cannot address is error 9; the dimension just read becomes
// 1, so that a default initialiser never fills the literal queue up to such a size.
void checkArraySize(arginfo_t& arg) {
    // INT64_MAX is the result that stands for a size out of range. The callers raise numdim before
    // calling, so numdim - 1 is the dimension just read.
    if (calc_arraysize(arg.dim, arg.numdim, 0) == INT64_MAX) {
        error(9);
        arg.dim[arg.numdim - 1] = 1;
    }
}

// Reads one dimension list: "[n]" groups and a last "{n}"; fills dim, names and count.
void readDimensions(arginfo_t& arg) {
    while (matchtoken('[')) {
        if (arg.numdim >= sDIMEN_MAX) {
            error(53);
            // The surplus dimension is still parsed, without storing it, so that the next token is
            // the one after its bracket.
            needsub(']', nullptr);
            continue;
        }
        arg.dim[arg.numdim] = needsub(']', &arg.dimnames[arg.numdim]);
        arg.numdim++;
        checkArraySize(arg);
    }
    if (matchtoken('{')) {
        if (arg.numdim >= sDIMEN_MAX) {
            error(53);
            needsub('}', nullptr);
        } else {
            // The braces give a count of characters, which packedcells turns into cells; dim holds
            // cells in both forms.
            arg.dim[arg.numdim] = packedcells(needsub('}', &arg.dimnames[arg.numdim]));
            arg.numdim++;
            arg.usage |= U_NATIVE;   // packed: the mark arrays carry on their last dimension
            checkArraySize(arg);
        }
        if (matchtoken('[')) error(51);
    }
}

// The default of a plain argument: "sizeof name[][]", "tagof name" or a constant.
void readValueDefault(arginfo_t& arg, int argtag) {
    // Fills the default fields of a by-value or by-reference argument. A sizeof or tagof default
    // is kept as a name, because it may refer to an argument that has not been read yet; declargs
    // resolves it once the list is complete.
    int tok = lexpeek();
    if (tok == TK_SIZEOF || tok == TK_TAGOF) {
        cell val;
        char* str;
        lex(&val, &str);
        if (arg.kind == K_REFERENCE) error(66, arg.name);
        // The parentheses are optional, so the closing one is demanded only if an opening one was
        // taken.
        int parens = matchtoken('(');
        if (lex(&val, &str) != TK_SYMBOL) {
            error(20, str);
        } else {
            arg.defsymname = duplicatestring(str);
            if (arg.defsymname == nullptr) error(103);
        }
        int levels = 0;
        if (tok == TK_SIZEOF) {
            // Counts the empty bracket pairs: "sizeof name[][]" gives 2 and "sizeof name" gives 0.
            // For tagof the count stays 0.
            while (matchtoken('[')) {
                needtoken(']');
                ++levels;
            }
        }
        if (parens) needtoken(')');
        arg.deflevels = levels;
        // Bit 0 says that a default exists and the high bits say which sort: 0x81 for sizeof, 0x41
        // for tagof, plain 1 for a constant. sameArg and declargs test these bits with 0xC0 and
        // 0x80.
        arg.defkind = static_cast<std::uint8_t>(1 | (tok == TK_SIZEOF ? 0x80 : 0x40));
        return;
    }
    cell value = 0;
    int tag = 0;
    constexprpwn(&value, &tag, nullptr);
    if (tag != argtag) error(213);
    arg.defvalue = value;
    arg.deftag = tag;
    arg.defkind = 1;
}

// The function's documentation, attached or still pending, already names a transition.
bool documentsTransition(const symbol_t* sym) {
    if (sym->doc != nullptr && std::strstr(sym->doc, "<transition ") != nullptr) return true;
    for (int i = 0; const char* piece = get_docstring(i); ++i) {
        // A piece beginning with byte 0x01 ends the search, so a transition named after it does
        // not count.
        if (static_cast<unsigned char>(piece[0]) == 0x01) break;
        if (std::strstr(piece, "<transition ") != nullptr) return true;
    }
    return false;
}

// Field lists of up to three dimensions, freed unless a symbol took them over.
struct NameLists {
    // Each slot has one owner. funcstub sets the slots to null once the result symbol has taken
    // the lists; otherwise the destructor frees them on every way out. Copying is deleted because
    // two holders would free the same lists.
    constval_t* lists[sDIMEN_MAX] = {};

    NameLists() = default;
    NameLists(const NameLists&) = delete;
    NameLists& operator=(const NameLists&) = delete;
    ~NameLists() {
        for (constval_t*& list : lists) delete_fieldlist(list);
    }
};

// Argument records being read. A fatal error leaves the parser by the non-local exit;
// whatever the records own is freed then as well.
struct ArgRecords {
    // Only the first `count` records are ever read, each written whole by `append`: zeroing the
    // 128 of them cost more than reading a short argument list.
    arginfo_t list[sMAXARGS + 1];
    // Also the mark of ownership: the destructor frees exactly this many records, and declargs
    // sets it to 0 when the symbol takes them over.
    int count = 0;
    arginfo_t pending{};   // the argument being read, until it is appended

    ArgRecords() {}   // user-provided, so that make_unique leaves `list` as it is
    ArgRecords(const ArgRecords&) = delete;
    ArgRecords& operator=(const ArgRecords&) = delete;
    ~ArgRecords() {
        for (int i = 0; i < count; ++i) free_arginfo(list[i]);
        free_arginfo(pending);
    }
    // Moves the pending record into the list by a shallow copy, then blanks it so that its
    // pointers keep a single owner. There is no bounds check here; the caller compares count with
    // sMAXARGS first.
    void append() {
        list[count++] = pending;
        pending = arginfo_t{};
    }
};

}  // namespace

// Reads an argument list whose '(' is already consumed and returns the number of arguments. A
// nonzero chkshadow, used for definitions, also creates a local symbol per argument; funcstub
// passes 0. If the symbol was declared before, its stored list stays and the new one is only
// compared with it, any number of differences giving a single error 25.
int declargs(symbol_t* sym, int chkshadow) {
    const bool known = (sym->usage & U_DECLARED) != 0;
    const int knowncount = known ? countArgs(sym) : 0;
    const arginfo_t* knownargs = symbol_args(sym);
    auto records = std::make_unique<ArgRecords>();
    arginfo_t* const args = records->list;
    // A reference, so that clearing it near the end also tells the ArgRecords destructor to free
    // nothing.
    int& count = records->count;
    bool mismatch = false;

    if (matchtoken(')') == 0) {
        for (;;) {
            arginfo_t& arg = records->pending;
            free_arginfo(arg);
            arg = arginfo_t{};
            int tags[sTAGS_MAX];
            int numtags = 0;
            bool fconst = false;
            int ident = K_VARIABLE;
            cell val;
            char* str;
            int tok;
            // Collects the prefixes in front of the name. They must come as const, then '&', then
            // the tag: "const &Tag:x" passes, "&const x" is reported. A misplaced prefix is
            // reported but still takes effect.
            for (;;) {
                tok = lex(&val, &str);
                if (tok == TK_CONST) {
                    if (fconst || ident != K_VARIABLE || numtags > 0) error(1, "-identifier-", "const");
                    fconst = true;
                } else if (tok == '&') {
                    if (ident != K_VARIABLE || numtags > 0) error(1, "-identifier-", "&");
                    ident = K_REFERENCE;
                } else if (tok == TK_LABEL) {
                    if (numtags > 0) error(1, "-identifier-", "-tagname-");
                    tags[0] = pc_addtag(str);
                    numtags = 1;
                } else if (tok == '{' && lexpeek() != '}') {
                    if (numtags > 0) error(1, "-identifier-", "-tagname-");
                    numtags = 0;
                    do {
                        int tagtok = lex(&val, &str);
                        if (tagtok != TK_SYMBOL && tagtok != '_') {
                            error(1, "-tagname-", str);
                            break;
                        }
                        // Here '_' stands for tag 0. Tags beyond sTAGS_MAX are reported and
                        // dropped, which keeps the fixed array from overflowing.
                        if (numtags < sTAGS_MAX) tags[numtags++] = tagtok == '_' ? 0 : pc_addtag(str);
                        else error(1, "}", str);
                    } while (matchtoken(','));
                    needtoken('}');
                    needtoken(':');
                } else {
                    break;
                }
            }
            // The ellipsis is recorded as an argument of its own, so it adds one to the count. It
            // must be the last entry: only ')' is accepted after it.
            if (tok == TK_ELLIPSIS) {
                if (ident == K_REFERENCE) error(10);
                arg.kind = K_VARARGS;
                copyname(arg.name, sizeof arg.name, "...");
                if (numtags > 0) {
                    arg.numtags = numtags;
                    arg.tags = new int[static_cast<std::size_t>(numtags)];
                    std::memcpy(arg.tags, tags, sizeof(int) * static_cast<std::size_t>(numtags));
                }
                if (count < sMAXARGS) records->append();
                else free_arginfo(arg);
                needtoken(')');
                break;
            }
            if (tok != TK_SYMBOL) {
                error(20, str);
                lexclr(0);
                // Skip to the end of the list so that the body still parses.
                while (freading && tok != ')' && tok != '{' && tok != ';' && tok != 0) tok = lex(&val, &str);
                // A ')' belongs to this list and stays consumed. Any other stopping token is
                // pushed back, so that newfunc still sees the '{' or ';' that follows the header.
                if (tok != ')') lexpush();
                break;
            }
            copyname(arg.name, sizeof arg.name, str);
            if (str[0] == '@') error(56, arg.name);
            readDimensions(arg);
            if (ident == K_REFERENCE && arg.numdim > 0) error(67, arg.name);
            // Dimensions decide the kind: an argument with any is K_REFARRAY, even after a '&'
            // that was just reported.
            if (arg.numdim > 0) ident = K_REFARRAY;
            arg.kind = static_cast<std::uint8_t>(ident);
            // On an argument record U_DECLARED means const, not that a declaration was seen.
            if (fconst) arg.usage |= U_DECLARED;
            if (numtags > 0) {
                arg.numtags = numtags;
                arg.tags = new int[static_cast<std::size_t>(numtags)];
                std::memcpy(arg.tags, tags, sizeof(int) * static_cast<std::size_t>(numtags));
            }
            // The first tag serves as the argument's tag for its default value and its local
            // symbol; the further ones live only in the record.
            const int argtag = numtags > 0 ? tags[0] : 0;
            if (matchtoken('=')) {
                if (ident == K_REFARRAY) {
                    // The literal queue serves as scratch space here. It is emptied before
                    // initials fills it, its cells are copied into the record, and it is emptied
                    // again so that the default is not written out with the function's own
                    // literals.
                    litidx = 0;
                    cell size = 0;
                    initials(K_REFARRAY, arg.usage & U_NATIVE, argtag, &size, arg.dim, arg.numdim, arg.dimnames);
                    cell product = 1;
                    for (int i = 0; i < arg.numdim; ++i) product *= arg.dim[i] > 0 ? arg.dim[i] : 1;
                    arg.defarraycells = litidx;
                    // Takes the larger of the declared size and the cells queued, an open
                    // dimension counting as 1. If a dimension is still 0 and three cells are
                    // queued, product is 1 and the size becomes 3.
                    arg.defarraysize = product > litidx ? product : litidx;
                    arg.defarrayaddr = -1;
                    if (litidx > 0) {
                        arg.defarray = new cell[static_cast<std::size_t>(litidx)];
                        std::memcpy(arg.defarray, litq, sizeof(cell) * static_cast<std::size_t>(litidx));
                    }
                    arg.deftag = argtag;
                    arg.defkind = 1;
                    litidx = 0;
                } else {
                    readValueDefault(arg, argtag);
                }
                if ((sym->usage & U_PUBLIC) != 0) error(59, arg.name);
            }
            if (count >= sMAXARGS) {
                error(45);
                free_arginfo(arg);
            } else {
                if (chkshadow) {
                    // A duplicate name gets no second local symbol, but its record is still
                    // appended, so the argument positions and the count stay right.
                    if (findloc(arg.name) != nullptr) {
                        error(21, arg.name);
                    } else {
                        symbol_t* global = findglb(arg.name, 0);
                        if (global != nullptr && global->kind != K_FUNCTN && !undefined_vars) error(219, arg.name);
                        // The symbol owns its own copies of the field lists; the argument record keeps its own.
                        constval_t* dimcopies[sDIMEN_MAX] = {};
                        for (int d = 0; d < arg.numdim; ++d)
                            if (arg.dimnames[d] != nullptr) dimcopies[d] = clone_consttable(arg.dimnames[d]);
                        symbol_t* argsym =
                            addvariable(arg.name, static_cast<cell>(count + 3) * pc_cellsize, ident, S_LOCAL, argtag,
                                        arg.dim, dimcopies, arg.numdim, arg.usage & U_NATIVE);
                        if (argsym != nullptr) {
                            // Walks all levels of an array symbol, not just the first. References,
                            // arrays and the arguments of public functions count as read from the
                            // start, even when the body never reads them.
                            for (symbol_t* level = argsym; level != nullptr; level = finddepend(level)) {
                                level->block_level = 0;
                                if (ident == K_REFERENCE || ident == K_REFARRAY || (sym->usage & U_PUBLIC) != 0)
                                    level->usage = static_cast<std::uint16_t>(level->usage | U_READ);
                                if (fconst) level->usage = static_cast<std::uint16_t>(level->usage | U_DECLARED);
                            }
                        }
                    }
                }
                // The count test comes first because it guards the index into knownargs. The
                // comparison must precede append, which blanks the record that arg refers to.
                if (known && (count >= knowncount || !sameArg(knownargs[count], arg))) mismatch = true;
                records->append();
            }
            if (!matchtoken(',')) {
                needtoken(')');
                break;
            }
        }
    }
    // Catches a new list shorter than the known one; the loop only notices extra or differing
    // arguments.
    if (known && count != knowncount) mismatch = true;
    if (mismatch) error(25);

    // sizeof and tagof defaults must name an argument of this list.
    for (int i = 0; i < count; ++i) {
        arginfo_t& arg = args[i];
        if ((arg.defkind & 0xC0) == 0 || arg.defsymname == nullptr) continue;
        int found = -1;
        const char* closest = nullptr;
        // Starting at 3 with a strict comparison means that only names at distance 1 or 2 are
        // suggested; on a tie the earlier argument wins.
        int best = 3;
        for (int j = 0; j < count; ++j) {
            if (std::strcmp(args[j].name, arg.defsymname) == 0) {
                found = j;
                break;
            }
            int distance = levenshtein_distance(arg.defsymname, args[j].name);
            if (distance < best) {
                best = distance;
                closest = args[j].name;
            }
        }
        if (found < 0) {
            if (closest != nullptr) error(withNotice(17, 1), arg.defsymname, closest);
            else error(17, arg.defsymname);
        } else if ((arg.defkind & 0x80) != 0) {
            // For an argument a[10][20], numdim is 2: "sizeof a" and "sizeof a[]" are valid, while
            // "sizeof a[][]" has 2 levels and is reported.
            if (arg.deflevels >= args[found].numdim && args[found].numdim > 0) error(28, arg.defsymname);
            if (args[found].kind != K_REFARRAY) error(223, arg.defsymname);
        }
    }

    const int argcount = count;
    if (!known) {
        // The extra zeroed record ends the list: newfunc walks it until kind is 0.
        auto* list = new (std::nothrow) arginfo_t[static_cast<std::size_t>(count) + 1]();
        if (list == nullptr) {
            error(103);
            return count;
        }
        for (int i = 0; i < count; ++i) list[i] = args[i];
        // Must follow the copy above, which shares the pointers. With the old count the destructor
        // would free tags and defaults that the symbol now uses.
        count = 0;   // the symbol owns the records now
        free_arglist(symbol_args(sym));
        sym->dim_or_args = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(list));
    }
    // Makes the next declargs call on this symbol compare instead of store.
    sym->usage = static_cast<std::uint16_t>(sym->usage | U_DECLARED);
    return argcount;
}

// Reads the operator token and writes its text to name, which needs room for sNAMEMAX + 1
// characters. A single-character token is its own character code; longer ones come from the token
// table, indexed from TK_FIRST. Any other token gives error 7, an empty name and 0.
int operatorname(char* name) {
    cell val;
    char* str;
    int tok = lex(&val, &str);
    switch (tok) {
    case '!': case '%': case '*': case '+': case '-': case '/':
    case '<': case '=': case '>': case '~':
        name[0] = static_cast<char>(tok);
        name[1] = '\0';
        return tok;
    case TK_EQ: case TK_NE: case TK_LE: case TK_GE: case TK_INC: case TK_DEC:
        copyname(name, sNAMEMAX + 1, sc_tokens[tok - TK_FIRST]);
        return tok;
    default:
        error(7);
        name[0] = '\0';
        return 0;
    }
}

// Checks the arguments of an operator function and renames its symbol to a name built from
// operator, tags and argument count, so that overloads get separate symbols. It reads the stored
// argument list and therefore has to run after declargs.
void operatoradjust(int opertok, symbol_t* sym, char* opername, int resulttag) {
    if (opertok == 0 || sym == nullptr) return;
    arginfo_t* args = symbol_args(sym);
    int count = countArgs(sym);
    int tags[2] = {0, 0};
    for (int i = 0; i < count; ++i) {
        const arginfo_t& arg = args[i];
        // The first argument of the destructor must be an array; every other operator argument is
        // passed by value.
        if (opertok == '~' && i == 0) {
            if (arg.kind != K_REFARRAY) error(73, arg.name);
        } else if (arg.kind != K_VARIABLE) {
            error(66, arg.name);
        }
        if (arg.numtags > 1) error(65, i + 1, opername, arg.numtags);
        if (arg.defkind != 0) error(59, arg.name);
        // Only the first two tags go into the symbol name.
        if (i < 2) tags[i] = arg.numtags > 0 ? arg.tags[0] : 0;
    }
    switch (opertok) {
    case '~':
        if (count < 2) error(62);
        break;
    case '!':
    case '=':
    case TK_INC:
    case TK_DEC:
        if (count != 1) error(62);
        break;
    case '-':
        // '-' is allowed both as negation with one argument and as subtraction with two.
        if (count != 1 && count != 2) error(62);
        break;
    default:
        if (count != 2) error(62);
        break;
    }
    // At least one operand needs a nonzero tag. For '=' the result tag will do as well, so an
    // operator that converts an untagged cell to a tagged value is accepted.
    bool tagged = tags[0] != 0 || (count > 1 && tags[1] != 0) || (opertok == '=' && resulttag != 0);
    if (!tagged) error(64);

    char symname[2 * sNAMEMAX + 16];
    operator_symname(symname, opername, tags[0], tags[1], count, resulttag);
    symbol_t* old = findglb(symname, 0);
    if (old != nullptr && old != sym) {
        if ((old->usage & U_DEFINED) != 0) {
            char display[2 * sNAMEMAX + 16];
            error(21, funcdisplayname(display, symname));
        } else {
            // A call compiled before the definition created the symbol: take over its marks.
            sym->usage = static_cast<std::uint16_t>(sym->usage | old->usage);
            // newfunc passes this index to startfunc when the function has no state
            // implementation.
            sym->index = old->index;
            for (int i = 0; i < old->referrer_count; ++i)
                if (old->referrers[i] != nullptr) refer_symbol(sym, old->referrers[i]);
            // Its array result (and anything else it parents) now belongs to the new symbol.
            for (symbol_t* root : {&glbtab, &loctab})
                for (symbol_t* other = root->next; other != nullptr; other = other->next) {
                    if (other->parent == old) other->parent = sym;
                    for (int i = 0; i < other->referrer_count; ++i)
                        if (other->referrers[i] == old) other->referrers[i] = sym;
                    other->last_referrer = nullptr;
                }
            delete_symbol(&glbtab, old);
        }
    }
    rename_symbol(sym, symname);
    // U_WRITTEN marks a function that returns a value, which holds for every operator but the
    // destructor.
    if (opertok != '~') sym->usage = static_cast<std::uint16_t>(sym->usage | U_WRITTEN);
}

// Compiles a definition, or an old-style declaration ending in ';'. The result is 0 if no valid
// name followed by '(' was read and 1 from then on, even after errors. With firstname given, the
// caller has already read tag and name; otherwise a negative firsttag means that the tag is still
// to be read.
int newfunc(char* firstname, int firsttag, int fpublic, int fstatic, int stock) {
    litidx = 0;
    lastst = 0;
    char name[sNAMEMAX + 1];
    int tag = firsttag;
    int opertok = 0;
    if (firstname != nullptr) {
        copyname(name, sizeof name, firstname);
    } else {
        if (tag < 0) tag = pc_addtag(nullptr);
        cell val;
        char* str;
        int tok = lex(&val, &str);
        if (tok == TK_NATIVE || (tok == TK_PUBLIC && stock)) {
            error(42);
            tok = lex(&val, &str);
        }
        int named = readFunctionName(tok, str, name, tag, &opertok);
        if (named < 0) return 0;
        if (named == 0) {
            if (freading) error_suggest(20, str, K_FUNCTN);
            return 0;
        }
    }
    if (matchtoken('(') == 0) return 0;
    if (name[0] == '@') {
        if (stock) error(42);
        fpublic = 1;
    }
    symbol_t* sym = fetchfunc(name, tag);
    if (sym == nullptr || (sym->usage & U_NATIVE) != 0) return 1;
    sym->file = fcurrent;
    sym->line = pc_curline;
    sc_attachdocumentation(sym, 1);

    const bool start = (sym->flags & SF_STARTFUNC) != 0;
    // An earlier declaration made the function public. The missing keyword is reported, and the
    // function is then treated as public all the same.
    if ((sym->usage & U_PUBLIC) != 0 && !fpublic) {
        error(25);
        fpublic = 1;
    }
    if (fpublic && !start) sym->usage = static_cast<std::uint16_t>(sym->usage | U_PUBLIC);
    if (fstatic) sym->file_scope = fcurrent;
    // The function was used before its tag was known, so those uses were compiled without it.
    // sc_status is 2 only while the message is issued, and sc_reparse requests another pass.
    if (sym->tag != 0 && (sym->usage & U_READ) != 0 && (sym->usage & U_DECLARED) == 0) {
        int saved = sc_status;
        sc_status = 2;
        error(208, name);
        sc_status = saved;
        sc_reparse = 1;
    }
    if (start) {
        int starts = 0;
        for (const char* startname : {"main", "@start"}) {
            symbol_t* other = findglb(startname, 0);
            if (other != nullptr && other->kind == K_FUNCTN && (other->flags & SF_STARTFUNC) != 0 &&
                (other->usage & U_DEFINED) != 0 && other != sym)
                ++starts;
        }
        // "main" and "@start" may not both be defined as start functions; sym itself is left out
        // of the count.
        if (starts > 0) error(95);
    } else if (fpublic && (sym->usage & U_FORWARD) == 0) {
        error(235, name);
    }

    int argcount = declargs(sym, 1);
    if (opertok != 0) operatoradjust(opertok, sym, name, tag);
    if (start || isEntryOrExit(sym->name)) {
        if (argcount > 0) error(5);
        // A start function is not marked U_PUBLIC above, so this mark is what keeps its body from
        // being skipped below.
        sym->usage = static_cast<std::uint16_t>(sym->usage | U_READ);
    }

    int stateid = getstates(sym->name);
    if (stateid != 0 && (opertok != 0 || start)) error(82);
    statelist_t* impl = attachstatelist(sym, stateid);

    if (matchtoken(';')) {
        sym->usage = static_cast<std::uint16_t>(sym->usage | U_FORWARD);
        if (!sc_needsemicolon) error(218);
        // declargs has already created locals for the arguments; without a body they must go
        // before the next function is read.
        delete_symbols(&loctab, 0, 1, 1);
        return 1;
    }

    const cell saved_code = code_idx;
    const std::int64_t saved_glb = glb_declared;
    // In status 2 a function that is neither public nor read is parsed with status 3, and both
    // counters are put back afterwards. If code_idx is 400 before and 520 after the body, it
    // returns to 400, so the next function starts where this one did.
    const bool skipping = sc_status == 2 && (sym->usage & (U_PUBLIC | U_READ)) == 0;
    if (skipping) sc_status = 3;
    if ((sym->flags & SF_DEPRECATED) != 0) error(234, name, sym->doc != nullptr ? sym->doc : "");

    begcseg();
    sym->usage = static_cast<std::uint16_t>(sym->usage | U_DEFINED | (stock ? U_STOCK : 0));
    // Without states the symbol's own index is used. With them each implementation brings its own
    // number, which also serves as a label when overlays are off.
    int overlay = sym->index;
    if (impl != nullptr) {
        if (pc_overlays == 0) setlabel(impl->overlay);
        overlay = impl->overlay;
    }
    startfunc(sym->name, overlay);
    insert_dbgline(pc_curline);
    setline(0);
    if (sc_alignnext) {
        alignframe(sc_dataalign);
        sc_alignnext = 0;
    }
    declared = 0;
    rettype = sym->usage & U_WRITTEN;
    curfunc = sym;
    for (const arginfo_t* arg = symbol_args(sym); arg != nullptr && arg->kind != 0; ++arg) {
        if (arg->kind == K_VARARGS) continue;
        symbol_t* local = findloc(arg->name);
        if (local != nullptr) markexpr(2, local->name, local->address);
    }
    if (lexpeek() != '{') sc_attachdocumentation(sym, 1);
    const int saved_states = sc_curstates;
    // Only a positive id names a state list; zero and negative results both leave the body without
    // current states.
    sc_curstates = stateid > 0 ? stateid : 0;
    statement(nullptr, 0);
    sc_curstates = saved_states;

    if ((rettype & 0x04) != 0) sym->usage = static_cast<std::uint16_t>(sym->usage | U_WRITTEN);
    if (declared != 0) {
        // Gives back the stack cells still in use: two cells of 4 bytes make 8.
        modstk(static_cast<int>(declared * pc_cellsize));
        declared = 0;
    }
    // A body that ends in return or goto does not fall through its end. Any other gets a closing
    // return of 0, also after an endless loop, but then without the warning about a missing return
    // value.
    if (lastst != TK_RETURN && lastst != TK_GOTO) {
        ldconst(0, sPRI);
        ffret(isEntryOrExit(sym->name) ? 0 : 1);
        if ((sym->usage & U_WRITTEN) != 0 && lastst != TK_ENDLESS) {
            char display[2 * sNAMEMAX + 16];
            error(209, funcdisplayname(display, sym->name));
        }
    }
    endfunc();
    if (impl != nullptr) {
        impl->end = code_idx;
        // In status 1 each state of the implementation adds a transition to the documentation,
        // unless one is already named there. States idle and busy give two entries. This has to
        // precede the sc_attachdocumentation call below, which attaches them to the symbol.
        if (sc_status == 1 && impl->list != -1 && !documentsTransition(sym)) {
            int fsa = state_getfsa(impl->list);
            for (int i = 0; i < state_count(impl->list); ++i) {
                const constval_t* state = state_findid(state_listitem(impl->list, i), fsa);
                if (state == nullptr) continue;
                std::string text = std::string("<transition internal source=\"") + state->name + "\"/>";
                insert_docstring(text.c_str(), 1);
            }
        }
    } else {
        sym->code_end = code_idx;
    }
    sc_attachdocumentation(sym, 1);
    if (litidx > 0 || !litplaced().empty()) {
        glb_declared += litidx;
        begdseg();
        dumplits();
        litidx = 0;
    }
    // The locals must be tested before they are deleted.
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

// Handles native (fnative nonzero) and forward declarations. No body is compiled and no argument
// locals are created. Arrays returned by the function are declared here with dimensions after the
// name.
void funcstub(int fnative) {
    litidx = 0;
    char name[sNAMEMAX + 1];
    int tag = pc_addtag(nullptr);
    cell val;
    char* str;
    int tok = lex(&val, &str);
    bool fpublic = false;
    int opertok = 0;
    if (fnative) {
        if (tok == TK_PUBLIC || tok == TK_STATIC || tok == TK_STOCK) {
            error(42);
            tok = lex(&val, &str);
        }
    } else if (tok == TK_PUBLIC || tok == TK_STATIC || tok == TK_STOCK) {
        fpublic = tok == TK_PUBLIC;
        // The tag may also follow the class keyword, so it is read again; this second result
        // replaces the first.
        tag = pc_addtag(nullptr);
        tok = lex(&val, &str);
    }
    int named = readFunctionName(tok, str, name, tag, &opertok);
    if (named <= 0) {
        if (named == 0 && freading) error(10);
        lexclr(1);
        return;
    }
    if (opertok == 0 && name[0] == '@') {
        if (fnative) error(42);
        fpublic = true;
    }

    // Dimensions of a returned array.
    cell dim[sDIMEN_MAX] = {};
    NameLists names;
    constval_t** const dimnames = names.lists;
    int numdim = 0;
    bool packedresult = false;
    while (matchtoken('[')) {
        if (numdim >= sDIMEN_MAX) {
            error(53);
            needsub(']', nullptr);
            continue;
        }
        dim[numdim] = needsub(']', &dimnames[numdim]);
        if (dim[numdim] == 0) error(9);
        numdim++;
    }
    if (matchtoken('{')) {
        if (numdim >= sDIMEN_MAX) {
            error(53);
            needsub('}', nullptr);
        } else {
            cell bytes = needsub('}', &dimnames[numdim]);
            if (bytes == 0) error(9);
            // Checked in bytes before the conversion, because the cell count tested below is a
            // different figure.
            if (bytes > 0x7FFFFFFF) error(105);
            dim[numdim++] = packedcells(bytes);
            packedresult = true;
        }
        if (matchtoken('[')) error(51);
    }
    for (int level = 0; level < numdim; ++level) {
        if (dim[level] > 0x7FFFFFFF) error(105);
    }
    check_fieldoffsets(dimnames, numdim);

    needtoken('(');
    symbol_t* sym = fetchfunc(name, tag);
    if (sym == nullptr) {
        lexclr(1);
        return;
    }
    if (fnative) {
        sym->info = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(curlibrary));
        // Only U_DECLARED survives from earlier marks, so that declargs still compares a repeated
        // declaration with the stored list.
        sym->usage = static_cast<std::uint16_t>((sym->usage & U_DECLARED) | U_NATIVE | U_WRITTEN | U_DEFINED);
    } else if (fpublic && (sym->flags & SF_STARTFUNC) == 0) {
        sym->usage = static_cast<std::uint16_t>(sym->usage | U_PUBLIC);
    } else {
        sym->usage = static_cast<std::uint16_t>(sym->usage & ~U_PUBLIC);
    }
    // With this mark newfunc does not give warning 235 when the public definition follows. The
    // marks are set before declargs, which tests U_PUBLIC to refuse default values.
    sym->usage = static_cast<std::uint16_t>(sym->usage | U_FORWARD);

    declargs(sym, 0);
    sc_attachdocumentation(sym, 1);
    if (opertok != 0) operatoradjust(opertok, sym, name, tag);
    int stateid = getstates(sym->name);
    if (stateid != 0) {
        if (fnative || opertok != 0) error(82);
        else error(231);
    }

    if (fnative) {
        // A native operator must be followed by '=' and either a name or an index.
        if (opertok != 0 && lexpeek() != '=') error(1, "=", ";");
        if (matchtoken('=')) {
            tok = lex(&val, &str);
            if (tok == TK_SYMBOL) {
                insert_alias(sym->name, str);
                // A name after '=' becomes the alias, and if the index table lists that name, its
                // fixed number is taken too. Anything else is read as a constant index.
                if (constval_t* fixed = find_constval(&ntvindex_tab, str, -1))
                    sym->index = static_cast<int>(fixed->value);
            } else {
                lexpush();
                cell index = 0;
                int itag = 0;
                if (constexprpwn(&index, &itag, nullptr)) sym->index = static_cast<int>(index);
            }
        } else if (ntvindex_tab.next != nullptr) {
            if (constval_t* fixed = find_constval(&ntvindex_tab, sym->name, -1))
                sym->index = static_cast<int>(fixed->value);
            else
                error(232, sym->name);
        }
    }
    needtoken(TK_TERM);

    // The result array is created once, by the first declaration that has dimensions. Its address
    // is the slot after the last argument: with two arguments and 4-byte cells, (2 + 3) * 4 = 20.
    if (numdim > 0 && finddepend(sym) == nullptr) {
        symbol_t* result = addvariable(sym->name, static_cast<cell>(countArgs(sym) + 3) * pc_cellsize, K_REFARRAY,                                        S_GLOBAL, sym->tag, dim, dimnames, numdim, packedresult ? U_NATIVE : 0);
        if (result != nullptr) {
            result->parent = sym;
            for (constval_t*& list : names.lists) list = nullptr;   // the symbol owns them now
        }
    }
    litidx = 0;
    delete_symbols(&loctab, 0, 1, 1);
}
