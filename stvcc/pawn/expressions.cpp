// Expression compiler: the precedence levels from assignment down to multiplication, the
// shared two-operand routine with constant folding, and array compatibility. The code of a
// constant operand is staged and deleted again, so a constant expression leaves only its value.
#include <climits>
#include <cstring>

#include "stvcc/pawn/expr_shared.h"

int sc_intest;
// Set to 1 by an assignment, and to 0 by a conditional or by a function name used as a plain
// operand.
int pc_sideeffect;
int sc_allowproccall;
int pc_docexpr;
// Heap use of the expression being compiled, counted in cells; it is multiplied by pc_cellsize
// where modheap wants bytes.
std::int64_t decl_heap;
// Counts the "&" and "|" operators met in the current assignment level. hier14 saves and clears it
// on entry and restores it on exit, so a nested expression does not disturb the count of the one
// around it.
int bitwise_opercount;

namespace {

// Operator tables of the left-associative levels; the position in a list plus the level's
// offset selects the routine in op1 (and, for "==" and "!=", the array routine in op2).
const int list3[] = {'*', '/', '%', 0};
const int list4[] = {'+', '-', 0};
const int list5[] = {TK_SHL, TK_SHR, TK_USHR, 0};
const int list6[] = {'&', 0};
const int list7[] = {'^', 0};
const int list8[] = {'|', 0};
const int list9[] = {TK_LE, TK_GE, '<', '>', 0};
const int list10[] = {TK_EQ, TK_NE, 0};
const int list11[] = {TK_LOGAND, 0};
const int list12[] = {TK_LOGOR, 0};

// The order here is tied to the lists above and to the offsets passed by hier3 to hier10, so an
// insertion shifts all that follow. For example TK_SHR is at position 1 of list5; with offset 5
// that selects entry 6, os_sar.
const opfunc_t op1[17] = {os_mult, os_div, os_mod, ob_add, ob_sub, ob_sal, os_sar, ou_sar, ob_and,
                          ob_xor,  ob_or,  os_le,  os_ge,  os_lt,  os_gt,  ob_eq,  ob_ne};
const arrayopfunc_t op2[17] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, oa_eq,   oa_ne};

constexpr int kOffset9 = 11;
constexpr int kOffset10 = 15;

// A matching token is consumed and its position in the list goes to opidx. Any other token is
// pushed back, so that the level above can test it against its own list.
bool nextop(int* opidx, const int* list) {
    cell val;
    char* str;
    int tok = lex(&val, &str);
    for (int i = 0; list[i] != 0; ++i) {
        if (list[i] == tok) {
            *opidx = i;
            return true;
        }
    }
    lexpush();
    return false;
}

// Shift that scales a constant to bytes when the other operand of "+" or "-" is an array.
int dbltest(opfunc_t oper, const value* arrayside, const value* constside) {
    if (oper != ob_add && oper != ob_sub)
        return 0;
    if (arrayside->ident != K_ARRAY || constside->ident == K_ARRAY)
        return 0;
    return cellshift();
}

// The shift is done on the unsigned type so that a negative constant keeps its bit pattern without
// a signed overflow.
cell shiftleft(cell val, int bits) {
    return static_cast<cell>(static_cast<ucell>(val) << bits);
}

// Division that rounds toward minus infinity, with a remainder that takes the sign of the divisor.
// For -7 and 2 the magnitudes give 3, the sign makes it -3, and the remainder is -7 + 6 = -1. That
// differs in sign from 2, so the results become -4 and 1. A zero divisor reports error 29 and
// yields 0.
cell flooreddiv(cell a, cell b, bool remainder) {
    if (b == 0) {
        error(29);
        return 0;
    }
    if (b == -1)   // the quotient of the smallest cell by -1 does not fit
        return remainder ? 0 : static_cast<cell>(ucell{0} - static_cast<ucell>(a));
    // Magnitudes are taken as unsigned values because the smallest cell has no positive
    // counterpart in the signed type.
    ucell ua = a < 0 ? ucell{0} - static_cast<ucell>(a) : static_cast<ucell>(a);
    ucell ub = b < 0 ? ucell{0} - static_cast<ucell>(b) : static_cast<ucell>(b);
    cell q = static_cast<cell>(ua / ub);
    if ((a < 0) != (b < 0))
        q = -q;
    cell r = static_cast<cell>(static_cast<ucell>(a) - static_cast<ucell>(b) * static_cast<ucell>(q));
    if (r != 0 && ((r < 0) != (b < 0))) {
        q -= 1;
        r += b;
    }
    return remainder ? r : q;
}

// Folds one operator on two constants, wrapping the arithmetic results to the target's cell size.
// Equality returns 0 or 1. The relational operators instead AND their outcome into boolresult and
// return the right operand, so a chain collects one verdict over several calls; the caller must
// set boolresult to 1 before the first.
cell calc(cell left, opfunc_t oper, cell right, char* boolresult) {
    ucell ul = static_cast<ucell>(left), ur = static_cast<ucell>(right);
    if (oper == ob_eq)
        return left == right;
    if (oper == ob_ne)
        return left != right;
    if (oper == os_le)
        return *boolresult &= static_cast<char>(left <= right), right;
    if (oper == os_ge)
        return *boolresult &= static_cast<char>(left >= right), right;
    if (oper == os_lt)
        return *boolresult &= static_cast<char>(left < right), right;
    if (oper == os_gt)
        return *boolresult &= static_cast<char>(left > right), right;
    if (oper == ob_or)
        return wrapcell(left | right);
    if (oper == ob_xor)
        return wrapcell(left ^ right);
    if (oper == ob_and)
        return wrapcell(left & right);
    if (oper == os_sar)
        return wrapcell(left >> (ur & 63));
    if (oper == ou_sar) {
        // The value is cut to the target's cell width first, otherwise the sign bits of the wider
        // host type would be shifted in. With 4-byte cells, -1 shifted right by 28 gives 15.
        ucell mask = pc_cellsize >= 8 ? ~ucell{0} : (ucell{1} << (8 * pc_cellsize)) - 1;
        return wrapcell(static_cast<cell>((ul & mask) >> (ur & 63)));
    }
    if (oper == ob_sal)
        return wrapcell(static_cast<cell>(ul << (ur & 63)));
    if (oper == ob_add)
        return wrapcell(static_cast<cell>(ul + ur));
    if (oper == ob_sub)
        return wrapcell(static_cast<cell>(ul - ur));
    if (oper == os_mult)
        return wrapcell(static_cast<cell>(ul * ur));
    if (oper == os_div)
        return wrapcell(flooreddiv(left, right, false));
    if (oper == os_mod)
        return wrapcell(flooreddiv(left, right, true));
    error(29);
    return 0;
}

// A left-associative level.
int plnge(const int* opstr, int opoff, hierfunc_t hier, value* lval, int forcetag, bool chkbitwise) {
    // Without an operator of this level the operand passes through untouched, lvalue status
    // included, so that a lone variable can still reach hier14 as an assignment target.
    int lvalue = plnge1(hier, lval);
    int opidx;
    if (!nextop(&opidx, opstr))
        return lvalue;
    sc_allowproccall = 0;
    if (lvalue)
        rvalue(lval);
    int count = 0;
    do {
        // Reported from the second operator of a chain on, when a bitwise operator has been
        // counted: in a == b & c == d the "&" binds tighter and is counted while the first right
        // operand is parsed.
        if (chkbitwise && count++ > 0 && bitwise_opercount != 0)
            error(212);
        opidx += opoff;
        value lval2{};
        plnge2(op1[opidx], op2[opidx], hier, lval, &lval2);
        if (op1[opidx] == ob_and || op1[opidx] == ob_or)
            bitwise_opercount++;
        // Comparisons force the result to the bool tag, whatever tag the operands had. It happens
        // inside the loop, so the next operator of the chain already sees that tag.
        if (forcetag != 0)
            lval->tag = forcetag;
    } while (nextop(&opidx, opstr));
    return 0;
}

int hier3(value* lval) {
    return plnge(list3, 0, hier2, lval, 0, false);
}
int hier4(value* lval) {
    return plnge(list4, 3, hier3, lval, 0, false);
}
int hier5(value* lval) {
    return plnge(list5, 5, hier4, lval, 0, false);
}
int hier6(value* lval) {
    return plnge(list6, 8, hier5, lval, 0, false);
}
int hier7(value* lval) {
    return plnge(list7, 9, hier6, lval, 0, false);
}
int hier8(value* lval) {
    return plnge(list8, 10, hier7, lval, 0, false);
}

// Relational chain: a < b < c compiles as a < b and b < c.
int hier9(value* lval) {
    // The right operand of each comparison serves again as the left operand of the next one.
    // Constant comparisons are folded through boolresult; from the first comparison that needs
    // code, relop_prefix and relop_suffix enclose the later ones to combine their outcomes.
    int lvalue = plnge1(hier8, lval);
    int opidx;
    if (!nextop(&opidx, list9))
        return lvalue;
    sc_allowproccall = 0;
    if (lvalue)
        rvalue(lval);
    bool folded = true;   // every comparison so far was folded
    bool foldedfalse = false;
    value right{};
    int count = 0;
    do {
        if (count > 0) {
            if (bitwise_opercount != 0)
                error(212);
            // Copying the right operand over lval would lose the verdict of the comparisons folded
            // so far, so it is carried across.
            char boolresult = lval->boolresult;
            if (!folded)
                relop_prefix();
            *lval = right;
            lval->boolresult = boolresult;
            if (!folded)
                lval->ident = iEXPRESSION;   // its value is in PRI now
        } else {
            // Starts as true because calc ANDs each folded comparison into it.
            lval->boolresult = 1;
        }
        right = value{};
        // Remembered from before the call: the first comparison that emits code has no earlier
        // run-time outcome to combine with, so it gets no suffix.
        bool wasfolded = folded;
        plnge2(op1[kOffset9 + opidx], nullptr, hier8, lval, &right);
        if (lval->ident != iCONSTEXPR) {
            // The constant part of the chain was already false when code was first needed. In 3 <
            // 2 < x the first comparison folds to 0, the second is compiled, and the result in PRI
            // is replaced by 0 after the loop. The operand x is still evaluated.
            if (wasfolded && count > 0 && !lval->boolresult)
                foldedfalse = true;
            if (!wasfolded)
                relop_suffix();
            folded = false;
        }
        count++;
    } while (nextop(&opidx, list9));
    if (foldedfalse)
        ldconst(0, sPRI);
    lval->sym = nullptr;
    lval->tag = kBoolTag;
    if (folded) {
        lval->ident = iCONSTEXPR;
        lval->constval = lval->boolresult;
    } else {
        lval->ident = iEXPRESSION;
        lval->constval = 0;
    }
    return 0;
}

int hier10(value* lval) {
    return plnge(list10, kOffset10, hier9, lval, kBoolTag, true);
}

// Short-circuit chain of "&&" (drop out on zero) or "||" (drop out on non-zero).
int skim(const int* opstr, void (*testfunc)(int), cell dropval, cell endval, hierfunc_t hier, value* lval) {
    // The parameters set the two uses apart: testfunc jumps out as soon as an operand decides the
    // chain, dropval is the result after such a jump and endval the result when no operand did so.
    // Each constant operand is also loaded and tested in staged code, which is thrown away when
    // the whole chain proves constant.
    int index = 0;
    cell cidx = 0;
    // Marks the start of the chain's staged code, so that a constant chain can be deleted in one
    // step.
    stgget(&index, &cidx);
    bool allconst = true;
    bool foundop = false;
    cell folded = 0;
    int droplab = 0;
    for (;;) {
        int lvalue = plnge1(hier, lval);
        if (lval->ident != iCONSTEXPR) {
            // Stays false for the rest of the chain, so 0 && x is compiled as run-time code and
            // not folded.
            allconst = false;
        } else if (allconst) {
            bool v = lval->constval != 0;
            // The first operand sets the value and later ones are combined by AND or OR, told
            // apart by dropval. For 1 && 0 the value goes from 1 to 0.
            folded = !foundop ? v : (dropval == 0 ? (folded && v) : (folded || v));
        }
        int opidx;
        if (nextop(&opidx, opstr)) {
            sc_allowproccall = 0;
            if (!foundop) {
                // One label serves the whole chain; it is made at the first operator so that a
                // lone operand costs no label.
                droplab = getlabel();
                foundop = true;
            }
            if (isArrayIdent(lval->ident))
                error(33, symname_or(lval, "-unknown-"));
            if (lvalue)
                rvalue(lval);
            else if (lval->ident == iCONSTEXPR)
                ldconst(lval->constval, sPRI);
            testfunc(droplab);
            *lval = value{};
            continue;
        }
        if (!foundop)
            return lvalue;
        if (isArrayIdent(lval->ident))
            error(33, symname_or(lval, "-unknown-"));
        if (lvalue)
            rvalue(lval);
        else if (lval->ident == iCONSTEXPR)
            ldconst(lval->constval, sPRI);
        testfunc(droplab);
        // Falling through the last test means that no operand decided the chain. The end value is
        // loaded and the code jumps over the load of the drop value, which only the early exits at
        // droplab reach.
        ldconst(endval, sPRI);
        int endlab = getlabel();
        jumplabel(endlab);
        setlabel(droplab);
        ldconst(dropval, sPRI);
        setlabel(endlab);
        *lval = value{};
        lval->tag = kBoolTag;
        if (allconst) {
            lval->ident = iCONSTEXPR;
            lval->constval = folded ? 1 : 0;
            // Removes the loads, tests and labels of a fully constant chain; the caller gets just
            // the folded value.
            stgdel(index, cidx);
        } else {
            lval->ident = iEXPRESSION;
        }
        return 0;
    }
}

// Any zero operand jumps out with 0; if all are non-zero the result is 1.
int hier11(value* lval) {
    return skim(list11, jmp_eq0, 0, 1, hier10, lval);
}

// The mirror of hier11: any non-zero operand jumps out with 1; if all are zero the result is 0.
int hier12(value* lval) {
    return skim(list12, jmp_ne0, 1, 0, hier11, lval);
}

// Dimensions of an array value, for comparing the shapes of two branches.
int dimensions(const value* lval) {
    // An array without a symbol counts as one-dimensional. Otherwise dim_level holds the number of
    // dimensions below this one, so 0 means a single dimension.
    if (lval->sym == nullptr)
        return 1;
    return lval->sym->dim_level + 1;
}

cell absolute(cell v) {
    return v < 0 ? -v : v;
}

// Finds the heap record this conditional pushed in the first pass, to fill it at the end.
heaplist_t* lastheaprecord() {
    heaplist_t* tail = &heaplist;
    while (tail->next != nullptr)
        tail = tail->next;
    // The walk starts at the list head, which is no record itself, so an empty list gives null.
    return tail == &heaplist ? nullptr : tail;
}

}  // namespace

char lastsymbol[sNAMEMAX + 1];
int expr_nesting;

// Since the code of a constant is removed, PRI does not hold its value afterwards: a caller that
// needs it there must load it, as plnge2, skim and hier13 do. The deletion happens only if stgget
// reported active staging.
int plnge1(hierfunc_t hier, value* lval) {
    int index = 0;
    cell cidx = 0;
    bool staged = stgget(&index, &cidx) != 0;
    int lvalue = hier(lval);
    if (lval->ident == iCONSTEXPR && staged)
        stgdel(index, cidx);
    return lvalue;
}

// Expects the left operand in PRI, or as a constant in lval1 without code. It parses the right one
// and leaves right in PRI and left in ALT. The exception is a constant right operand of a
// commutative operator, which goes to ALT, with the two records swapped to match. The result is
// described in lval1.
int plnge2(opfunc_t oper, arrayopfunc_t arrayoper, hierfunc_t hier, value* lval1, value* lval2) {
    int index = 0;
    cell cidx = 0;
    stgget(&index, &cidx);
    if (lval1->ident == iCONSTEXPR) {
        if (plnge1(hier, lval2))
            rvalue(lval2);
        else if (lval2->ident == iCONSTEXPR)
            ldconst(shiftleft(lval2->constval, dbltest(oper, lval1, lval2)), sPRI);
        // A constant that meets an array in "+" or "-" is scaled here at compile time: with a cell
        // shift of 2, the constant 3 is loaded as 12.
        ldconst(shiftleft(lval1->constval, dbltest(oper, lval2, lval1)), sALT);
    } else {
        pushreg(sPRI);
        if (plnge1(hier, lval2))
            rvalue(lval2);
        if (lval2->ident == iCONSTEXPR) {
            if (oper != nullptr && commutative(oper)) {
                stgdel(index, cidx);   // drop the push: the constant goes straight to ALT
                ldconst(shiftleft(lval2->constval, dbltest(oper, lval1, lval2)), sALT);
                value swap = *lval1;
                *lval1 = *lval2;
                *lval2 = swap;
            } else {
                // For operators such as "-" the order matters, so the constant goes to PRI and the
                // pushed left operand comes back into ALT.
                ldconst(shiftleft(lval2->constval, dbltest(oper, lval1, lval2)), sPRI);
                popreg(sALT);
            }
        } else {
            popreg(sALT);
            // Run-time form of the constant scaling above: the operand that is not the array is
            // converted from cells to an address offset, in PRI if it is the right one, in ALT if
            // it is the left one.
            if ((oper == ob_add || oper == ob_sub) && pc_cellsize > 1) {
                if (lval1->ident == K_ARRAY && lval2->ident != K_ARRAY)
                    cell2addr();
                else if (lval2->ident == K_ARRAY && lval1->ident != K_ARRAY)
                    cell2addr_alt();
            }
        }
    }
    // Without an operator the caller just wants both operands in their registers. hier14 uses this
    // to keep a target address in ALT while the value to store ends up in PRI.
    if (oper == nullptr)
        return 0;
    for (value* operand : {lval1, lval2}) {
        // An iEXPRESSION that still carries a function symbol is the result of a call; the other
        // two idents are a bare function name.
        if (operand->sym != nullptr && (operand->sym->kind == K_FUNCTN || operand->sym->kind == K_REFFUNC) &&
            (operand->ident == K_FUNCTN || operand->ident == K_REFFUNC || operand->ident == iEXPRESSION)) {
            checkfunction(operand);
            if (operand->ident != iEXPRESSION)
                pc_sideeffect = 0;   // a function name used as a value does nothing
        }
    }
    if (arrayoper != nullptr && isArrayValue(lval1) && isArrayValue(lval2)) {
        // The array routine gets a size in bytes. checkarrays returns 0 after reporting a
        // mismatch, and the result is still marked as an expression so that parsing can go on.
        cell size = checkarrays(lval1, lval2);
        if (lval1->tag != lval2->tag)
            error(213);
        arrayoper(size * pc_cellsize);
        lval1->ident = iEXPRESSION;
        lval1->constval = 0;
        lval1->sym = nullptr;
        return 0;
    }
    if (isArrayIdent(lval1->ident) || isArrayIdent(lval2->ident)) {
        const value* arr = isArrayIdent(lval1->ident) ? lval1 : lval2;
        error(33, symname_or(arr, "-unknown-"));
    }
    // Tried before folding: two constants whose tags have an operator function are computed by a
    // call at run time. The tag of the result replaces lval1's.
    if (check_userop(oper, lval1->tag, lval2->tag, 2, nullptr, &lval1->tag)) {
        lval1->ident = iEXPRESSION;
        lval1->constval = 0;
        lval1->sym = nullptr;
        return 0;
    }
    if (lval1->ident == iCONSTEXPR && lval2->ident == iCONSTEXPR) {
        // Both constants were loaded into registers above; that staged code goes away and the
        // value lives on in constval alone.
        stgdel(index, cidx);
        if (lval1->tag != lval2->tag)
            error(213);
        lval1->constval = calc(lval1->constval, oper, lval2->constval, &lval1->boolresult);
        lval1->sym = nullptr;
        return 0;
    }
    if (lval1->tag != lval2->tag)
        error(213);
    oper();
    lval1->ident = iEXPRESSION;
    lval1->constval = 0;
    lval1->sym = nullptr;
    return 0;
}

// Equal tags match. With coercion allowed, an untagged formal (0) also takes a value whose tag
// lacks TAG_FIXED; a tagged formal does not take an untagged value.
int matchtag(int formaltag, int actualtag, int allowcoerce) {
    if (formaltag == actualtag)
        return 1;
    return allowcoerce && formaltag == 0 && (static_cast<std::uint32_t>(actualtag) & TAG_FIXED) == 0 ? 1 : 0;
}

// For a function not yet defined, the U_WRITTEN mark records that its result is wanted. For a
// defined one, the absence of that mark is reported as error 209, except for the function now
// being compiled.
void checkfunction(const value* lval) {
    symbol_t* sym = lval->sym;
    if (sym == nullptr || (sym->kind != K_FUNCTN && sym->kind != K_REFFUNC))
        return;
    if ((sym->usage & U_DEFINED) == 0) {
        sym->usage = static_cast<std::uint16_t>(sym->usage | U_WRITTEN);
    } else if ((sym->usage & U_WRITTEN) == 0 && sym != curfunc) {
        char display[2 * sNAMEMAX + 16];
        error(209, funcdisplayname(display, sym->name));
    }
}

symbol_t* lastdimension(symbol_t* sym) {
    while (sym != nullptr && sym->dim_level > 0) {
        symbol_t* sub = finddepend(sym);
        if (sub == nullptr)
            break;
        sym = sub;
    }
    return sym;
}

// On an array symbol the U_NATIVE bit stands for packing; the bit of an outer dimension is not
// consulted.
bool packedarray(symbol_t* sym) {
    symbol_t* last = lastdimension(sym);
    return last != nullptr && (last->usage & U_NATIVE) != 0;
}

// Counts the cells of an array including the index cells of its outer dimensions: [3][4] takes 3 +
// 3 * 4 = 15. An unknown length, stored as 0, in any dimension makes the total 0, which callers
// read as unknown size.
cell array_totalsize(symbol_t* sym) {
    if (sym == nullptr)
        return 0;
    cell length = sym->dim_or_args;
    if (sym->dim_level > 0) {
        cell sublength = array_totalsize(finddepend(sym));
        if (sublength > 0)
            length = length + length * sublength;
        else
            length = 0;
    }
    return length;
}

// Checks whether source can be copied to or compared with target and returns the number of cells
// to handle, or 0 after reporting an error. A field slice on either side is treated as a
// one-dimensional array whose length is its constval.
cell checkarrays(value* target, value* source) {
    symbol_t* tsym = target->sym;
    symbol_t* ssym = source->sym;
    bool tslice = isElementIdent(target->ident) && target->constval > 1;
    cell tsize = tslice ? target->constval : (tsym != nullptr ? tsym->dim_or_args : 0);
    bool tpacked = target->ispacked != 0;
    bool sslice = isElementIdent(source->ident) && source->constval > 1 &&
                  (ssym == nullptr || ssym->dim_level == 0);
    if (!isArrayIdent(source->ident) && !sslice) {
        error(33, symname_or(target, "-unknown-"));
        return 0;
    }
    if (tsym != nullptr && !tslice && array_totalsize(tsym) == 0) {
        error(46, tsym->name);
        return 0;
    }
    if (sslice && ssym != nullptr && ssym->parent != nullptr) {
        error(28, ssym->name);
        return 0;
    }
    int tdims = tslice ? 1 : dimensions(target);
    int sdims = sslice ? 1 : dimensions(source);
    constval_t* tnames = (tsym != nullptr && !tslice) ? tsym->dim_names : nullptr;
    // A target with named indices demands a source symbol with a matching list, so a literal or a
    // slice is refused.
    if (tnames != nullptr) {
        if (ssym == nullptr || sslice || compare_consttable(tnames, ssym->dim_names) == 0) {
            error(47);
            return 0;
        }
    }
    if (tdims != sdims) {
        error(48);
        return 0;
    }
    // A literal has no symbol and brings its length in constval, where a negative number marks a
    // length that may be shorter than the target.
    cell ssize = sslice ? source->constval : (ssym != nullptr ? ssym->dim_or_args : source->constval);
    bool fits;
    if (ssize == 0) {
        fits = false;
    } else if (ssym != nullptr && !sslice && ssym->kind == K_ARRAY && sdims == 1 && tdims == 1 && tnames == nullptr &&
               ssym->dim_level == 0) {
        // A plain one-dimensional array may be shorter than the target: 4 cells fit into 10. In
        // the final case, which includes a reference array, the lengths must be equal.
        fits = tsize == 0 || tsize >= ssize;
    } else if (ssym == nullptr && ssize < 0) {
        fits = tsize == 0 || tsize >= -ssize;
    } else {
        fits = tsize == ssize;
    }
    if (!fits) {
        error(47);
        return 0;
    }
    if (tpacked != (source->ispacked != 0))
        error(229, symname_or(target, "-unknown-"));
    if (tdims > 1 && tsym != nullptr && ssym != nullptr) {
        symbol_t* t = tsym;
        symbol_t* s = ssym;
        // Inner dimensions must agree exactly in length, index names and packing; the leniency for
        // shorter sources does not apply below the first dimension.
        for (int level = 1; level < tdims; ++level) {
            t = finddepend(t);
            s = finddepend(s);
            if (t == nullptr || s == nullptr || t->dim_or_args != s->dim_or_args ||
                compare_consttable(t->dim_names, s->dim_names) == 0 ||
                ((t->usage & U_NATIVE) != 0) != ((s->usage & U_NATIVE) != 0)) {
                error(47);
                return 0;
            }
        }
    }
    if (tdims == 1) {
        if (ssize < 0) {
            cell total = tsym != nullptr && !tslice ? array_totalsize(tsym) : tsize;
            return (ssize == -1 && total == 0) ? 1 : -ssize;
        }
        // The source's length, not the target's: copying 4 cells into an array of 10 leaves the
        // other 6 alone.
        return ssize;
    }
    return array_totalsize(tsym);
}

// Emits a jump to flab1 when the condition is zero, then the first branch and a jump to flab2,
// then the second branch between the two labels. Each branch leaves its value, or its array
// address, in PRI. A constant condition is reported, but both branches are still compiled.
int hier13(value* lval) {
    NestingGuard guard;
    int lvalue = hier12(lval);
    if (!matchtoken('?'))
        return lvalue;
    sc_allowproccall = 0;
    std::int64_t locheap = decl_heap;
    if (lvalue) {
        rvalue(lval);
    } else if (lval->ident == iCONSTEXPR) {
        ldconst(lval->constval, sPRI);
        error(lval->constval != 0 ? 206 : 205);
    }
    int flab1 = getlabel();
    int flab2 = getlabel();
    jmp_eq0(flab1);
    // Both branches must leave the same heap use: the amounts are measured in the first
    // pass and each branch reserves its share in later passes.
    std::int64_t reserve1 = 0, reserve2 = 0;
    heaplist_t* record = nullptr;
    if (sc_status == 1) {
        // Pushed before the branches are parsed, so that records of nested conditionals come after
        // this one. Later passes take records from the front and therefore must meet the
        // conditionals in the same order.
        push_heaplist(0, 0);
        record = lastheaprecord();
    } else {
        popfront_heaplist(&reserve1, &reserve2);
    }
    value lval2{}, lval3{};
    int saved_allowtags = sc_allowtags;
    // Tags are switched off for the first branch, where a name directly before the ":" of the
    // conditional could be mistaken for a tag.
    sc_allowtags = 0;
    if (sc_status != 1 && reserve1 > 0)
        modheap(static_cast<int>(reserve1 * pc_cellsize));
    if (plnge1(hier13, &lval2))
        rvalue(&lval2);
    else if (lval2.ident == iCONSTEXPR)
        ldconst(lval2.constval, sPRI);
    sc_allowtags = saved_allowtags;
    std::int64_t use1 = decl_heap - locheap;
    // Only one branch runs, so the second is measured from the same starting point as the first.
    decl_heap = locheap;
    jumplabel(flab2);
    setlabel(flab1);
    needtoken(':');
    if (sc_status != 1 && reserve2 > 0)
        modheap(static_cast<int>(reserve2 * pc_cellsize));
    if (plnge1(hier13, &lval3))
        rvalue(&lval3);
    else if (lval3.ident == iCONSTEXPR)
        ldconst(lval3.constval, sPRI);
    std::int64_t use2 = decl_heap - locheap;
    setlabel(flab2);
    std::int64_t most = use1 > use2 ? use1 : use2;
    if (record != nullptr) {
        // Each branch is topped up to the larger use. If the first takes 4 cells and the second
        // 10, the record holds 6 and 0, and in later passes both paths leave 10 cells on the heap.
        record->first = most - use1;
        record->second = most - use2;
    }
    // In later passes the reserve is added by hand, since the measured use covers just what the
    // branch itself claimed: 4 + 6 in the example.
    decl_heap = locheap + (sc_status == 1 ? most : (use1 + reserve1 > use2 + reserve2 ? use1 + reserve1 : use2 + reserve2));

    bool array2 = isArrayValue(&lval2);
    bool array3 = isArrayValue(&lval3);
    if (array2 != array3) {
        error(33, symname_or(array2 ? &lval2 : &lval3, "-unknown-"));
    } else if (array2) {
        if (dimensions(&lval2) != dimensions(&lval3)) {
            error(48);
        } else if (lval2.sym != nullptr && lval2.sym->dim_names != nullptr &&
                   (lval3.sym == nullptr || compare_consttable(lval2.sym->dim_names, lval3.sym->dim_names) == 0)) {
            error(47);
        } else if (dimensions(&lval2) > 1) {
            checkarrays(&lval2, &lval3);
        }
    }
    if (lval2.tag != lval3.tag)
        error(213);
    symbol_t* sym = lval2.sym;
    // One-dimensional branches may differ in length; the result takes the larger magnitude and
    // keeps its sign.
    cell size = absolute(lval2.constval) > absolute(lval3.constval) ? lval2.constval : lval3.constval;
    int tag = lval2.tag;
    *lval = value{};
    lval->tag = tag;
    if (array2) {
        // Which array was chosen is known at run time only, so the result is a reference whose
        // address is in PRI, described by the symbol of the first branch.
        lval->ident = K_REFARRAY;
        lval->sym = sym;
        lval->constval = size;
        lval->ispacked = lval2.ispacked;
    } else {
        lval->ident = iEXPRESSION;
    }
    pc_sideeffect = 0;
    return 0;
}

// Parses a conditional and, if an assignment operator follows, the right side by calling itself,
// which makes a = b = c group from the right. Returns non-zero when the result is an lvalue that
// the caller still has to load; after an assignment it returns 0 and the value has the target's
// tag.
int hier14(value* lval1) {
    NestingGuard guard;
    int bwcount = bitwise_opercount;
    bitwise_opercount = 0;
    cell arrayidx1[sDIMEN_MAX], arrayidx2[sDIMEN_MAX];
    // INT64_MIN marks dimensions without a recorded index, so unused entries compare equal in the
    // self-assignment test below.
    for (int i = 0; i < sDIMEN_MAX; ++i)
        arrayidx1[i] = arrayidx2[i] = INT64_MIN;
    // A record supplied by the caller is kept: the right side of an assignment fills arrayidx2 of
    // the frame that called it, where the indices can then be compared.
    if (lval1->arrayidx == nullptr)
        lval1->arrayidx = arrayidx1;
    auto leave = [&](int result) {
        bitwise_opercount = bwcount;
        if (lval1->arrayidx == arrayidx1)   // the record ends with this frame
            lval1->arrayidx = nullptr;
        return result;
    };

    int lvalue = plnge1(hier13, lval1);
    if (lval1->ident == iCONSTEXPR)
        ldconst(lval1->constval, sPRI);   // a constant result leaves its value in PRI
    if (!isElementIdent(lval1->ident))
        lval1->arrayidx = nullptr;

    cell val;
    char* str;
    int tok = lex(&val, &str);
    opfunc_t oper = nullptr;
    switch (tok) {
    case '=':
        if (sc_intest)
            error(211);
        break;
    case TK_MUL_ASSIGN: oper = os_mult; break;
    case TK_DIV_ASSIGN: oper = os_div; break;
    case TK_MOD_ASSIGN: oper = os_mod; break;
    case TK_ADD_ASSIGN: oper = ob_add; break;
    case TK_SUB_ASSIGN: oper = ob_sub; break;
    case TK_SHL_ASSIGN: oper = ob_sal; break;
    case TK_USHR_ASSIGN: oper = ou_sar; break;
    case TK_SHR_ASSIGN: oper = os_sar; break;
    case TK_AND_ASSIGN: oper = ob_and; break;
    case TK_XOR_ASSIGN: oper = ob_xor; break;
    case TK_OR_ASSIGN: oper = ob_or; break;
    default:
        lexpush();
        return leave(lvalue);
    }

    value lval2{};
    lval2.arrayidx = arrayidx2;
    value lval3 = *lval1;   // the target, kept for the store
    const char* name = symname_or(lval1, "-unknown-");
    // Parses the right side before reporting, so that the tokens after the operator are consumed
    // and the caller continues behind the whole assignment. The result is an ordinary expression.
    auto parseRightAndFail = [&](int number) {
        value ignored{};
        if (hier14(&ignored))
            rvalue(&ignored);
        error(number, name);
        *lval1 = value{};
        lval1->ident = iEXPRESSION;
        pc_sideeffect = 1;
        return leave(0);
    };
    // A whole array cannot be the target of a compound assignment, and an array without a symbol,
    // such as a literal, cannot be assigned to at all.
    if (isArrayIdent(lval1->ident)) {
        if (oper != nullptr) {
            return parseRightAndFail(23);
        } else if (lval1->sym == nullptr) {
            return parseRightAndFail(22);
        }
    } else {
        sc_allowproccall = 0;
        if (!lvalue && lval1->ident != iARRAYCHAR)
            return parseRightAndFail(22);
    }
    // On a symbol other than a function, U_DECLARED bars assignment.
    if (lval1->sym != nullptr && (lval1->sym->usage & U_DECLARED) != 0 && lval1->sym->kind != K_FUNCTN)
        return parseRightAndFail(22);

    if (isElementIdent(lval1->ident)) {
        if (oper != nullptr) {
            // The element's address is needed twice: rvalue uses it to fetch the old value, and
            // the pushed copy returns to ALT for the store once the operator has left its result
            // in PRI.
            pushreg(sPRI);
            rvalue(lval1);
            plnge2(oper, nullptr, hier14, lval1, &lval2);
            popreg(sALT);
        } else {
            // Leaves the element's address in ALT and the new value in PRI, as the store expects.
            plnge2(nullptr, nullptr, hier14, lval1, &lval2);
            if (isElementIdent(lval2.ident) && lval2.ident == lval3.ident &&
                lval2.sym == lval3.sym && lval2.sym != nullptr && lval2.arrayidx != nullptr &&
                lval3.arrayidx != nullptr) {
                bool same = true;
                for (int i = 0; i < sDIMEN_MAX; ++i)
                    same = same && lval2.arrayidx[i] == lval3.arrayidx[i];
                if (same)
                    error(226, lval3.sym->name);
            }
        }
    } else if (isArrayIdent(lval1->ident)) {
        // keep the target address on the stack while the source is evaluated
        plnge2(nullptr, nullptr, hier14, lval1, &lval2);
    } else if (oper != nullptr) {
        rvalue(lval1);
        plnge2(oper, nullptr, hier14, lval1, &lval2);
    } else {
        // The target is reached through its symbol, so no address has to be saved around the right
        // side.
        if (plnge1(hier14, &lval2))
            rvalue(&lval2);
        else if (lval2.ident == iCONSTEXPR)
            ldconst(lval2.constval, sPRI);
        checkfunction(&lval2);
        if (lval3.ident == K_VARIABLE && lval2.ident == K_VARIABLE && lval2.sym == lval3.sym && lval2.sym != nullptr)
            error(226, lval3.sym->name);
    }
    if (oper != nullptr) {
        // after plnge2 the result record may hold either operand; the stored tag is the target's
        lval2 = *lval1;
    }

    bool arraytarget = isArrayIdent(lval3.ident) || (lval3.ident == iARRAYCELL && lval3.constval > 1 &&
                                                      lval3.sym != nullptr && lval3.sym->dim_level == 0);
    if (arraytarget && oper == nullptr) {
        cell size = checkarrays(&lval3, &lval2);   // a value that is no array fails here
        symbol_t* tsym = lval3.sym;
        // Two symbols without parents are copied as one block, index cells included. If either is
        // part of a larger array, or the source has no symbol, copyarray2d is given the row count
        // and row length instead, 3 and 4 for [3][4].
        if (tsym != nullptr && tsym->dim_level > 0 && isArrayIdent(lval3.ident) &&
            (lval2.sym == nullptr || lval2.sym->parent != nullptr || tsym->parent != nullptr)) {
            symbol_t* sub = finddepend(tsym);
            copyarray2d(static_cast<int>(tsym->dim_or_args), static_cast<int>(sub != nullptr ? sub->dim_or_args : 0));
        } else if (size > 0) {
            memcopy(size * pc_cellsize);
        }
    } else {
        if (isArrayValue(&lval2) && !isElementIdent(lval2.ident)) {
            error(6);
        } else {
            // A null operator asks for a user-defined assignment, which may convert the value and
            // change its tag. A compound assignment skips this, because its operator was already
            // looked up in plnge2.
            if (oper == nullptr)
                check_userop(nullptr, lval2.tag, lval3.tag, 2, &lval3, &lval2.tag);
            store(&lval3);
        }
    }
    // Runs after the conversion, so a value that a user-defined assignment brought to the target's
    // tag passes.
    if (oper == nullptr && !matchtag(lval3.tag, lval2.tag, 1))
        error(213);
    if (lval3.sym != nullptr)
        markusage(lval3.sym, U_WRITTEN);
    pc_sideeffect = 1;
    int tag = lval3.tag;
    *lval1 = value{};
    lval1->ident = iEXPRESSION;
    lval1->tag = tag;
    return leave(0);
}

// Entry point for a full expression. The value is loaded into PRI if it is still an lvalue, and
// the heap its temporaries took is released. val is written only for a constant result, so the
// caller must test the returned ident before using it.
int expression(cell* val, int* tag, symbol_t** symptr, int chkfuncresult, value* lval) {
    value local{};
    value* result = lval != nullptr ? lval : &local;
    *result = value{};
    std::int64_t locheap = decl_heap;
    if (hier14(result)) {
        rvalue(result);
        result->ident = iEXPRESSION;
    }
    // The difference is negative when heap was claimed: 10 cells of 4 bytes give modheap(-40).
    if (decl_heap != locheap)
        modheap(static_cast<int>((locheap - decl_heap) * pc_cellsize));
    decl_heap = locheap;
    if (result->ident == iCONSTEXPR && val != nullptr)
        *val = result->constval;
    if (tag != nullptr)
        *tag = result->tag;
    if (symptr != nullptr)
        *symptr = result->sym;
    if (chkfuncresult)
        checkfunction(result);
    // The index record belongs to a frame of the parser and must not be reachable through the
    // caller's value.
    result->arrayidx = nullptr;
    return result->ident;
}

// Must run before a new compilation: these are globals, and one that was cut short inside an
// expression can leave the counters non-zero.
void expr_reset() {
    decl_heap = 0;
    bitwise_opercount = 0;
    expr_nesting = 0;
    lastsymbol[0] = '\0';
    calls_reset();
}
