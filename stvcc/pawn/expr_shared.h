// Internal interface of the expression compiler: levels, calls and operator look-up shared by its files.
#pragma once
// Pieces of the expression compiler used across its files (levels, primaries, calls,
// user-defined operators). Everything else sees only the entry points in scfront.h.
#include "stvcc/pawn/sc.h"

using opfunc_t = void (*)(void);
using arrayopfunc_t = void (*)(cell);
using hierfunc_t = int (*)(value*);

extern char lastsymbol[sNAMEMAX + 1];

int hier13(value* lval);
int hier2(value* lval);
// Parses with `hier`, drops the staged code again when the result is a constant.
int plnge1(hierfunc_t hier, value* lval);
int plnge2(opfunc_t oper, arrayopfunc_t arrayoper, hierfunc_t hier, value* lval1, value* lval2);
cell checkarrays(value* target, value* source);
void checkfunction(const value* lval);
void callfunction(symbol_t* sym, value* lval, int matchparanthesis);
void calls_reset();
// The operator function that check_userop would call, or null.
symbol_t* find_userop(opfunc_t oper, int tag1, int tag2, int numparam, bool* swapped);

constexpr int kBoolTag = 1;

inline bool isArrayIdent(int ident) {
    return ident == K_ARRAY || ident == K_REFARRAY;
}

// One cell or character of an array (or a field slice of it).
inline bool isElementIdent(int ident) {
    return ident == iARRAYCELL || ident == iARRAYCHAR;
}

// Operators whose operands may be swapped: a constant goes to ALT, an operator function
// declared for the other order serves.
inline bool commutative(opfunc_t oper) {
    return oper == ob_add || oper == os_mult || oper == ob_eq || oper == ob_ne || oper == ob_and || oper == ob_xor ||
           oper == ob_or;
}

// Cells of a field of a named-index list; the entry after it (at least the end marker) exists.
inline cell fieldsize(const constval_t* field) {
    return field->next->value - field->value;
}

// Pushes the count of argument bytes and calls a function symbol, marking it read and
// counting a native's uses in the pass that writes the code.
void callsymbol(symbol_t* sym, int pushed);

// An array value: a whole array, or a field slice of more than one cell of a last dimension.
inline bool isArrayValue(const value* lval) {
    if (isArrayIdent(lval->ident))
        return true;
    return isElementIdent(lval->ident) && lval->constval > 1 && lval->sym != nullptr && lval->sym->dim_level == 0;
}

inline const char* symname_or(const value* lval, const char* fallback) {
    return lval->sym != nullptr ? lval->sym->name : fallback;
}

// Bytes of a packed array collect here, most significant byte first; full cells go to the
// literal queue.
struct Packer {
    bool packed = false;
    cell current = 0;
    int bytes = 0;

    void add(cell byte) {
        current |= static_cast<cell>((static_cast<ucell>(byte) & 0xFF) << (8 * (pc_cellsize - 1 - bytes)));
        if (++bytes == pc_cellsize)
            flush();
    }
    void flush() {
        if (bytes > 0)
            litadd(current);
        current = 0;
        bytes = 0;
    }
};

// The symbol of the last dimension of an array.
symbol_t* lastdimension(symbol_t* sym);
// Packing belongs to the last dimension of an array (a variable, an argument or a result).
bool packedarray(symbol_t* sym);

// Deeper nesting than this ends the compilation with a message instead of exhausting the
// native stack: parentheses, unary operators, assignments and conditionals all recurse.
constexpr int kMaxExprNesting = 600;
extern int expr_nesting;

struct NestingGuard {
    NestingGuard() {
        if (++expr_nesting > kMaxExprNesting) {
            expr_nesting = 0;
            error(102, "expression nesting stack");
        }
    }
    ~NestingGuard() {
        if (expr_nesting > 0)
            --expr_nesting;
    }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};
