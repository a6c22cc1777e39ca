// Function calls: arguments by position or by name, placeholders and defaults, checked against
// the parameter list and pushed last-first through the staging buffer's reordering.
#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <vector>

#include "stvcc/pawn/expr_shared.h"

namespace {

// The per-call table and the staging markers have room for positions 0 to 126.
constexpr int kMaxArgPositions = 127;

int callnesting = 0;          // depth of nested calls
std::int64_t nest_stkusage;   // cells pushed by the calls in progress

// Only ARG_DONE keeps a parameter from being filled by its default. ARG_IGNORED, set by the `_`
// placeholder, still takes the default but already counts as given, so naming the same parameter
// later is reported.
enum : char { ARG_UNHANDLED = 0, ARG_IGNORED = 1, ARG_DONE = 2 };

// Per-parameter records of one call. Most functions take a few parameters: their records
// stay in the call's frame instead of four allocations per call.
template <typename T, std::size_t N = 8>
class ParamArray {
public:
    ParamArray() = default;
    // Copying is ruled out because `data_` may point into the object's own `local_`; a copied
    // pointer would refer to the storage of another object.
    ParamArray(const ParamArray&) = delete;
    ParamArray& operator=(const ParamArray&) = delete;
    // Must run before any element is read, since `local_` starts uninitialised and only the first
    // `count` elements are filled. With N = 8, eight parameters stay in the frame and a ninth
    // moves them all to `heap_`.
    void assign(std::size_t count, const T& value) {
        if (count > N) {
            heap_.assign(count, value);
            data_ = heap_.data();
        } else {
            std::fill_n(local_, count, value);
            data_ = local_;
        }
    }
    // There is no range check here: callers compare the position with `nparams` first, because
    // unknown names give -1 and extra arguments lie past the end.
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

private:
    T local_[N];
    std::vector<T> heap_;
    T* data_ = local_;
};

// Working data of one call. Nested calls in the arguments each have their own, while
// `nest_stkusage` and `decl_heap` run on across all of them.
struct CallState {
    const arginfo_t* params = nullptr;
    int nparams = 0;                  // without the variable-argument record
    int varargs = -1;                 // index of the variable-argument record, or -1
    ParamArray<char> given;           // per parameter: ARG_*
    ParamArray<std::array<cell, sDIMEN_MAX>> sizes;   // array sizes passed, for sizeof defaults
    ParamArray<std::array<bool, sDIMEN_MAX>> sized;
    ParamArray<int> tags;             // argument tags, for tagof defaults
    // Becomes the byte count handed to the callee; the cells that callfunction pushes for a
    // returned array are left out of it.
    int pushed = 0;                   // cells of arguments pushed
    bool native = false;
};

bool tagaccepted(const arginfo_t* arg, int tag) {
    // A parameter without a tag list accepts what matches tag 0; otherwise one matching entry is
    // enough.
    if (arg->numtags == 0 || arg->tags == nullptr)
        return matchtag(0, tag, 1) != 0;
    for (int i = 0; i < arg->numtags; ++i)
        if (matchtag(arg->tags[i], tag, 1))
            return true;
    return false;
}

void checktag(CallState& call, int position, const arginfo_t* arg, int tag) {
    if (!tagaccepted(arg, tag))
        error(213);
    // The tag is kept even after a mismatch, and 0 needs no store because the array was filled
    // with 0. Arguments that fall under the variable-argument record have no slot.
    if (tag != 0 && position >= 0 && position < call.nparams)
        call.tags[static_cast<std::size_t>(position)] = tag;
}

void recordsize(CallState& call, int position, int level, cell size) {
    // Unknown names (-1) and positions in the variable part arrive here too, so the range test is
    // what keeps the writes inside the per-parameter arrays.
    if (position < 0 || position >= call.nparams || level < 0 || level >= sDIMEN_MAX)
        return;
    call.sizes[static_cast<std::size_t>(position)][static_cast<std::size_t>(level)] = size;
    call.sized[static_cast<std::size_t>(position)][static_cast<std::size_t>(level)] = true;
}

// Expects the argument in PRI. Two counters move together: `pushed` gives the size for this
// callee, `nest_stkusage` also holds what the enclosing calls have pushed so far and feeds the
// stack estimate.
void pusharg(CallState& call) {
    pushreg(sPRI);
    markexpr(1, nullptr, 0);
    call.pushed++;
    nest_stkusage++;
}

// For arguments that are passed as an address in PRI. Natives receive it through the relocating
// push, script functions as it is; the bookkeeping must stay equal to that of pusharg.
void pushaddress(CallState& call) {
    if (call.native)
        pushreloc();
    else
        pushreg(sPRI);
    markexpr(1, nullptr, 0);
    call.pushed++;
    nest_stkusage++;
}

int firsttag(const arginfo_t* arg) {
    return arg->numtags > 0 && arg->tags != nullptr ? arg->tags[0] : 0;
}

// The variable-argument record lies outside `nparams`, so it cannot be reached by name.
int findparam(const CallState& call, const char* name) {
    for (int i = 0; i < call.nparams; ++i)
        if (std::strcmp(call.params[i].name, name) == 0)
            return i;
    return -1;
}

void unknownparam(const CallState& call, const char* name) {
    const char* closest = nullptr;
    // Starting at 3 limits suggestions to names at most two edits away: `coutn` is two edits from
    // `count` and is suggested. On a tie the earlier parameter stays, as the comparison is strict.
    int best = 3;
    for (int i = 0; i < call.nparams; ++i) {
        int distance = levenshtein_distance(name, call.params[i].name);
        if (distance < best) {
            best = distance;
            closest = call.params[i].name;
        }
    }
    if (closest != nullptr)
        error(withNotice(17, 1), name, closest);
    else
        error(17, name);
}

void valueargument(CallState& call, int position, const arginfo_t* arg, value* lval, int lvalue) {
    // After the error the argument is still loaded and pushed, so the counters and the rest of the
    // parse carry on normally. Positions count from 0 and messages from 1.
    if (isArrayIdent(lval->ident) || lval->ident == K_FUNCTN || lval->ident == K_REFFUNC)
        error(35, position + 1);
    if (lvalue)
        rvalue(lval);
    // A user-defined operator may convert the value and replace `lval->tag`, so the tag check has
    // to come after this and test the converted tag.
    check_userop(nullptr, lval->tag, firsttag(arg), 2, nullptr, &lval->tag);
    checktag(call, position, arg, lval->tag);
    pusharg(call);
}

void referenceargument(CallState& call, int position, const arginfo_t* arg, value* lval, int lvalue) {
    if ((!lvalue && lval->ident != K_VARIABLE && lval->ident != K_REFERENCE) || lval->ident == iARRAYCHAR)
        error(35, position + 1);
    // A parameter without U_DECLARED may be changed by the callee, so a symbol that carries the
    // flag is refused for it.
    if (lval->sym != nullptr && (lval->sym->usage & U_DECLARED) != 0 && (arg->usage & U_DECLARED) == 0)
        error(35, position + 1);
    if (lval->ident == K_VARIABLE || lval->ident == K_REFERENCE) {
        address(lval->sym, sPRI);
    } else if (lval->ident != iARRAYCELL) {
        // A plain value has no address of its own: it is stored in a fresh heap cell whose address
        // setheap_pri leaves in PRI. An iARRAYCELL skips this branch because its address is in PRI
        // already.
        if (lvalue)
            rvalue(lval);
        setheap_pri();
        decl_heap++;
    }
    checktag(call, position, arg, lval->tag);
    // The callee can store through the address, so passing the variable counts as a write.
    if (lval->sym != nullptr)
        markusage(lval->sym, U_WRITTEN);
    pushaddress(call);
}

void arrayargument(CallState& call, int position, const arginfo_t* arg, value* lval) {
    bool element = isElementIdent(lval->ident);
    if (!isArrayIdent(lval->ident) && !element) {
        error(35, position + 1);
        // Something is pushed even for an argument of the wrong kind, which keeps `pushed` in step
        // with the arguments parsed.
        pusharg(call);
        return;
    }
    symbol_t* sym = lval->sym;
    if (sym != nullptr && (sym->usage & U_DECLARED) != 0 && (arg->usage & U_DECLARED) == 0)
        error(35, position + 1);
    if (sym == nullptr || element) {
        // a literal array or one cell (or field slice) of an array
        if (arg->numdim != 1) {
            error(48);
        } else {
            // A positive literal size must equal the dimension exactly, while a negative one only
            // has to fit. For a dimension of 32, 6 is refused, -6 is accepted and -33 is refused.
            // A single cell counts as size 1 at least.
            cell size = element ? (lval->constval > 1 ? lval->constval : 1) : lval->constval;
            // A dimension of 0 in the parameter takes any size.
            if (arg->dim[0] != 0) {
                bool fits = size >= 0 ? size == arg->dim[0] : -size <= arg->dim[0];
                if (!fits)
                    error(47);
            }
            if ((arg->usage & U_NATIVE) != 0 && lval->ispacked == 0)
                error(229, symname_or(lval, "-literal-"));   // unpacked cells for a packed parameter
            recordsize(call, position, 0, size < 0 ? -size : size);
        }
    } else {
        int dims = sym->dim_level + 1;
        if (dims != arg->numdim) {
            error(48);
        } else {
            // Walks one symbol per dimension through finddepend, comparing sizes first and
            // dimension names second, so a level reports at most one mismatch. Each size is
            // recorded for a later sizeof default even when it did not match.
            symbol_t* level = sym;
            for (int i = 0; i < dims && level != nullptr; ++i) {
                if (arg->dim[i] != 0 && level->dim_or_args != arg->dim[i])
                    error(47);
                else if (compare_consttable(arg->dimnames[i], level->dim_names) == 0)
                    error(47);
                recordsize(call, position, i, level->dim_or_args);
                level = i + 1 < dims ? finddepend(level) : nullptr;
            }
        }
    }
    checktag(call, position, arg, lval->tag);
    pusharg(call);
}

void variableargument(CallState& call, int position, const arginfo_t* arg, value* lval, int lvalue) {
    if (lval->ident == K_VARIABLE || lval->ident == K_REFERENCE) {
        if ((lval->sym->usage & U_DECLARED) != 0 && (arg->usage & U_DECLARED) == 0) {
            // The callee gets the address of a heap copy, so a U_DECLARED variable cannot be
            // changed through the variable part of the list.
            rvalue(lval);
            setheap_pri();
            decl_heap++;
        } else {
            address(lval->sym, sPRI);
        }
        markusage(lval->sym, U_WRITTEN);
    } else if (isArrayIdent(lval->ident) || lval->ident == iARRAYCELL) {
        if (lval->sym != nullptr)
            markusage(lval->sym, U_WRITTEN);
    } else {
        // Expressions and packed characters end up here: the value is loaded and passed as the
        // address of its own heap cell, since variable arguments are passed by address.
        if (lvalue)
            rvalue(lval);
        setheap_pri();
        decl_heap++;
    }
    checktag(call, position, arg, lval->tag);
    pushaddress(call);
}

void markposition(int position) {
    // Markers run from 128 for position 0 to 254 for position 126, apart from the 1 and 2 that
    // open and close the reordered region. Positions outside the range get no marker.
    if (position >= 0 && position < kMaxArgPositions)
        stgmark(static_cast<char>(128 + position));
}

// Produces the code an explicit argument would have left: a value, the address of a heap cell or
// the address of an array, pushed under the marker of its position.
void pushdefault(CallState& call, int position) {
    const arginfo_t* arg = &call.params[position];
    markposition(position);
    if ((arg->defkind & 1) == 0) {
        error(202, position + 1);
        return;
    }
    if (arg->kind == K_REFERENCE) {
        // The callee may write through a reference, so each call gets a new heap cell holding the
        // default rather than a shared one.
        setheap(arg->defvalue);
        decl_heap++;
        pushaddress(call);
    } else if (arg->kind == K_REFARRAY) {
        auto* record = const_cast<arginfo_t*>(arg);
        cell addr = record->defarrayaddr;
        // A negative address means the array has not been placed yet. Outside status 2 the
        // literals are queued again for each call and the address is not kept.
        if (addr < 0 || sc_status != 2) {
            // Taken before the first litadd, so that it is the index of the array's first cell.
            // With `glb_declared` 10, `first` 4 and 4-byte cells the address becomes 56.
            int first = litidx;
            for (cell i = 0; i < record->defarraycells; ++i)
                litadd(record->defarray != nullptr ? record->defarray[i] : 0);
            // Pads with zeros when the array is declared larger than its initialiser: 3 given
            // cells and a size of 8 add 5 zeros.
            for (cell i = record->defarraycells; i < record->defarraysize; ++i)
                litadd(0);
            addr = (glb_declared + first) * pc_cellsize;
            if (sc_status == 2)
                record->defarrayaddr = addr;   // placed once; later calls share the cells
        }
        ldconst(addr, sPRI);
        if ((arg->usage & U_DECLARED) == 0) {
            // the callee may change its array: give it a copy on the heap
            cell cells = record->defarraysize > 0 ? record->defarraysize : record->defarraycells;
            // modheap leaves the start of the new block in ALT while PRI still holds the literal's
            // address, just what memcopy needs as target and source. The swap then puts the
            // address of the copy in PRI for the push.
            modheap(static_cast<int>(cells * pc_cellsize));
            memcopy(cells * pc_cellsize);
            swapregs();
            decl_heap += cells;
        }
        // Lets a sizeof default that refers to this parameter see the size even though the array
        // itself was defaulted.
        recordsize(call, position, 0, record->defarraysize);
        pusharg(call);
    } else {
        ldconst(arg->defvalue, sPRI);
        int tag = arg->deftag;
        // A default goes through the same tag conversion as a written argument, so the callee sees
        // the same value either way.
        check_userop(nullptr, tag, firsttag(arg), 2, nullptr, &tag);
        pusharg(call);
    }
}

// Turns a default that depends on another parameter into a constant. It reads what the other
// arguments recorded, so it must run after all of them: if the named array was passed with 20
// cells at that level, 20 is pushed.
void pushsizetagdefault(CallState& call, int position) {
    const arginfo_t* arg = &call.params[position];
    int other = arg->defsymname != nullptr ? findparam(call, arg->defsymname) : -1;
    cell constant = 0;
    if ((arg->defkind & 0x80) != 0) {
        // Used when no size was recorded, for instance because the other argument is a single
        // value.
        constant = 1;
        int level = arg->deflevels;
        if (other >= 0 && level >= 0 && level < sDIMEN_MAX &&
            call.sized[static_cast<std::size_t>(other)][static_cast<std::size_t>(level)]) {
            constant = call.sizes[static_cast<std::size_t>(other)][static_cast<std::size_t>(level)];
            if (constant == 0)
                error(224, arg->defsymname);
        }
    } else {
        int tag = other >= 0 ? call.tags[static_cast<std::size_t>(other)] : 0;
        // Tag 0 is passed as plain 0, without being exported and without the TAG_EXPORTED bit.
        if (tag != 0) {
            exporttag(tag);
            constant = static_cast<cell>(static_cast<std::uint32_t>(tag) | TAG_EXPORTED);
        }
    }
    markposition(position);
    ldconst(constant, sPRI);
    pusharg(call);
}

// Restores the call counters when the compilation leaves through a fatal error.
struct CallNesting {
    std::int64_t saved_stkusage = nest_stkusage;
    CallNesting() { ++callnesting; }
    ~CallNesting() {
        if (callnesting > 0)
            --callnesting;
        // On normal exit callfunction has subtracted its own cells already. During unwinding that
        // step is skipped, so the outermost call clears the total once every inner call has left.
        if (callnesting == 0 && std::uncaught_exceptions() > 0)
            nest_stkusage = 0;
    }
    CallNesting(const CallNesting&) = delete;
    CallNesting& operator=(const CallNesting&) = delete;
};

}  // namespace

// Parses the arguments and emits the whole call. The order is fixed: room for a returned array,
// the arguments between two staging markers, defaults, the call, release of the heap, and last the
// stack estimate. The result is in PRI, described by `lval_result`.
void callfunction(symbol_t* sym, value* lval_result, int matchparanthesis) {
    CallState call;
    call.params = symbol_args(sym);
    call.native = (sym->usage & U_NATIVE) != 0;
    for (const arginfo_t* arg = call.params; arg != nullptr && arg->kind != 0; ++arg) {
        if (arg->kind == K_VARARGS) {
            // When present, the variable-argument record always has the index `nparams`, and the
            // scan stops there.
            call.varargs = call.nparams;
            break;
        }
        call.nparams++;
    }
    std::size_t slots = static_cast<std::size_t>(call.nparams);
    call.given.assign(slots, ARG_UNHANDLED);
    call.sizes.assign(slots, {});
    call.sized.assign(slots, {});
    call.tags.assign(slots, 0);

    *lval_result = value{};
    lval_result->ident = iEXPRESSION;
    lval_result->tag = sym->tag;
    lval_result->sym = sym;
    std::int64_t locheap = decl_heap;
    symbol_t* retsym = finddepend(sym);
    cell retcells = 0;
    if (retsym != nullptr) {
        retcells = array_totalsize(retsym);
        // The block for the returned array is claimed before the arguments use the heap, so it
        // lies beneath their cells. Its address is pushed from ALT and popped after the call as
        // the result; this sits before the first marker so that it is not reordered with the
        // arguments.
        modheap(static_cast<int>(retcells * pc_cellsize));
        pushreg(sALT);
        decl_heap += retcells;
        if (call.native) {
            swapregs();
            // A native gets a second, relocated copy of the address on top of the saved one.
            // Neither is counted in `pushed`, so both are taken off separately after the call.
            pushreloc();
        }
        lval_result->ident = K_REFARRAY;
        lval_result->sym = retsym;
        lval_result->ispacked = packedarray(retsym) ? 1 : 0;
    }

    CallNesting nesting;
    sc_allowproccall = 0;
    if ((sym->flags & SF_DEPRECATED) != 0)
        error(234, sym->name, sym->doc != nullptr ? sym->doc : "");
    stgmark(1);

    bool close;
    if (matchparanthesis) {
        close = matchtoken(')') != 0;
    } else {
        // Without parentheses a terminator ends the list, unless a TK_FIELD follows, which
        // continues it with a named argument. A terminator reported as 1 and a closing brace are
        // put back for the caller to read.
        int term = matchtoken(TK_TERM);
        if (term == 1)
            lexpush();
        close = term != 0 && lexpeek() != TK_FIELD;
        if (!close && matchtoken('}')) {
            lexpush();
            close = true;
        }
    }
    int positional = 0;
    bool namedseen = false;
    bool toomany = false;
    while (!close) {
        int position;
        if (matchtoken(TK_FIELD)) {
            cell val;
            char* str;
            tokeninfo(&val, &str);
            char name[sNAMEMAX + 1];
            copyname(name, sizeof name, str);
            needtoken('=');
            position = findparam(call, name);
            // The position stays -1, so no parameter is found below, yet the expression is still
            // parsed to keep the token stream in step.
            if (position < 0)
                unknownparam(call, name);
            namedseen = true;
        } else {
            if (namedseen)
                error(44);
            position = positional++;
        }
        const arginfo_t* arg = nullptr;
        if (position >= 0 && position < call.nparams)
            arg = &call.params[position];
        else if (position >= call.nparams && call.varargs >= 0)
            arg = &call.params[call.varargs];
        bool recorded = position >= 0 && position < kMaxArgPositions;
        if (position >= kMaxArgPositions && !toomany) {
            error(45);
            toomany = true;
        }
        int index = 0;
        cell cidx = 0;
        // Remembers the staging position before the marker is written, so that an argument that
        // cannot be ordered can be removed together with its code.
        bool staged = stgget(&index, &cidx) != 0;
        markposition(position);
        if (position >= 0 && position < call.nparams) {
            // Catches a parameter filled twice, such as a first positional argument followed by
            // the first parameter's name.
            if (call.given[static_cast<std::size_t>(position)] != ARG_UNHANDLED)
                error(58, call.params[position].name);
            call.given[static_cast<std::size_t>(position)] = ARG_DONE;
        }
        if (matchtoken('_')) {
            if (arg == nullptr || arg->kind == K_VARARGS)
                error(202);
            else if ((arg->defkind & 1) == 0)
                error(34, position + 1);
            else
                call.given[static_cast<std::size_t>(position)] = ARG_IGNORED;
            if (!recorded && staged)
                stgdel(index, cidx);
        } else {
            value lval{};
            int lvalue = hier14(&lval);
            if (arg == nullptr) {
                error(202);
                if (lvalue)
                    rvalue(&lval);
                pusharg(call);
            } else {
                switch (arg->kind) {
                case K_VARIABLE: valueargument(call, position, arg, &lval, lvalue); break;
                case K_REFERENCE: referenceargument(call, position, arg, &lval, lvalue); break;
                case K_REFARRAY: arrayargument(call, position, arg, &lval); break;
                case K_VARARGS: variableargument(call, position, arg, &lval, lvalue); break;
                default: pusharg(call); break;
                }
            }
            if (!recorded && staged) {
                // no room to reorder it: the program is in error anyway, drop its code
                stgdel(index, cidx);
            }
        }
        if (matchparanthesis) {
            if (matchtoken(')'))
                break;
            if (!needtoken(','))
                break;
        } else if (!matchtoken(',')) {
            break;
        }
        // Stops at the end of the input or of the expression, so a dangling comma does not keep
        // the loop parsing.
        if (!freading || lexpeek() == TK_ENDEXPR)
            break;
    }

    // Plain defaults go first because pushdefault records the size of a defaulted array, which the
    // sizeof defaults in the second loop may need. Markers restore the parameter order afterwards.
    for (int i = 0; i < call.nparams; ++i) {
        if (call.given[static_cast<std::size_t>(i)] == ARG_DONE || (call.params[i].defkind & 0xC0) != 0)
            continue;
        pushdefault(call, i);
    }
    for (int i = 0; i < call.nparams; ++i) {
        if (call.given[static_cast<std::size_t>(i)] == ARG_DONE || (call.params[i].defkind & 0xC0) == 0)
            continue;
        pushsizetagdefault(call, i);
    }
    stgmark(2);
    callsymbol(sym, call.pushed);
    // everything the arguments left on the heap (their own cells and arrays returned by
    // nested calls) is released; the heap is a stack, so this keeps a returned array below
    std::int64_t argheap = decl_heap - (locheap + retcells);
    // With `locheap` 0, 10 cells returned and `decl_heap` at 13, 3 cells are released, or 12 bytes
    // with 4-byte cells. The heap instruction changes ALT but not PRI, so the function's result
    // survives.
    if (argheap > 0)
        modheap(static_cast<int>(-argheap * pc_cellsize));
    if (retsym != nullptr) {
        // Drops the relocated copy first, which leaves the saved address on top for the pop.
        if (call.native)
            modstk(pc_cellsize);
        popreg(sPRI);
    }
    pc_sideeffect = 1;
    if (curfunc != nullptr) {
        // Must be computed before the counters below are lowered. With 5 declared cells, 2 pushed
        // and no heap, a script function needs 5 + 2 + 1 + 1 = 9: one cell for the return address
        // and one for the argument size. The largest need seen is kept.
        std::int64_t need = declared + nest_stkusage + decl_heap + (retsym != nullptr ? 1 : 0) + (call.native ? 0 : 1) + 1;
        if (need > curfunc->info)
            curfunc->info = need;
    }
    nest_stkusage -= call.pushed;
    if (nest_stkusage < 0)
        nest_stkusage = 0;
    // the arguments' heap cells are gone; a returned array stays until the expression ends
    decl_heap = locheap + retcells;
}

void callsymbol(symbol_t* sym, int pushed) {
    pushval(static_cast<cell>(pushed) * pc_cellsize);
    // Has to come before markusage: ffcall numbers a native when U_READ is not yet set, and
    // marking it first would leave the native without its number.
    ffcall(sym, nullptr, pushed);
    if (sc_status != 3)
        markusage(sym, U_READ);
    // For a native, a nonzero `info` is a pointer to a table entry that counts its calls; for the
    // function being compiled the same field holds its stack need, so the two uses must not be
    // mixed.
    if ((sym->usage & U_NATIVE) != 0 && sym->info != 0 && sc_status == 2)
        reinterpret_cast<constval_t*>(static_cast<std::intptr_t>(sym->info))->value++;
}

void calls_reset() {
    callnesting = 0;
    nest_stkusage = 0;
}
