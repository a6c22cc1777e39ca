// User-defined operators: an operator function declared for the operands' tags is called in
// place of the built-in operator.
#include <cstring>

#include "stvcc/pawn/expr_shared.h"

// Decides whether an operator on tagged operands is really a call to a script function, and emits
// that call. An operator is identified by the address of its code routine, with null meaning
// assignment; the two empty functions here exist only to give increment and decrement such an
// address. find_userop turns the routine and tags into a symbol name and looks it up, and
// check_userop saves registers, pushes the operands and calls the symbol found. A result of 0
// tells the caller to use the built-in operator.
void user_inc(void) {}
void user_dec(void) {}

namespace {

struct OperatorText {
    opfunc_t routine;
    const char* text;
};

const OperatorText binaryops[] = {
    {os_mult, "*"}, {os_div, "/"}, {os_mod, "%"}, {ob_add, "+"}, {ob_sub, "-"},  {os_le, "<="},
    {os_ge, ">="},  {os_lt, "<"},  {os_gt, ">"},  {ob_eq, "=="}, {ob_ne, "!="},
};

const OperatorText unaryops[] = {
    {lneg, "!"}, {neg, "-"}, {user_inc, "++"}, {user_dec, "--"},
};

}  // namespace

symbol_t* find_userop(opfunc_t oper, int tag1, int tag2, int numparam, bool* swapped) {
    *swapped = false;
    // Untagged operands keep the built-in operator; a binary one needs a tag on at least one side.
    if (tag1 == 0 && (numparam == 1 || tag2 == 0))
        return nullptr;
    const char* opername = nullptr;
    if (oper == nullptr) {
        opername = "=";
    } else if (numparam == 1) {
        for (const OperatorText& op : unaryops)
            if (op.routine == oper)
                opername = op.text;
    } else {
        for (const OperatorText& op : binaryops)
            if (op.routine == oper)
                opername = op.text;
    }
    if (opername == nullptr)
        return nullptr;
    char symname[2 * sNAMEMAX + 16];
    operator_symname(symname, opername, tag1, tag2, numparam, tag2);
    symbol_t* sym = findglb(symname, 1);
    // A commutative operator may be declared with its tags the other way round: for + on tags 1
    // and 2, the name for (1, 2) is tried first, then (2, 1). Swapped tells the caller to exchange
    // the arguments.
    if (sym == nullptr && oper != nullptr && numparam == 2 && tag1 != tag2 && commutative(oper)) {
        operator_symname(symname, opername, tag2, tag1, numparam, tag1);
        sym = findglb(symname, 1);
        *swapped = sym != nullptr;
    }
    if (sym == nullptr || sym->kind != K_FUNCTN)
        return nullptr;
    return sym;
}

int check_userop(void (*oper)(void), int tag1, int tag2, int numparam, value* lval, int* resulttag) {
    bool swapped = false;
    symbol_t* sym = find_userop(oper, tag1, tag2, numparam, &swapped);
    if (sym == nullptr)
        return 0;
    char display[2 * sNAMEMAX + 16];
    if ((sym->usage & U_DECLARED) == 0)
        error(71, funcdisplayname(display, sym->name));
    else if ((sym->usage & U_MISSING) != 0)
        error(4, funcdisplayname(display, sym->name));
    if (sym == curfunc)
        return 0;   // inside its own body the operator means the built-in one

    bool incdec = oper == user_inc || oper == user_dec;
    bool relop = oper == os_le || oper == os_ge || oper == os_lt || oper == os_gt;
    bool element = lval != nullptr && isElementIdent(lval->ident);
    bool assignelement = oper == nullptr && element;
    if (incdec && lval != nullptr) {
        // For an array element, PRI must survive the load by rvalue; it comes back in ALT for the
        // store after the call.
        if (element)
            pushreg(sPRI);
        rvalue(lval);
    }
    // The saves here go beneath the arguments and are popped after the call, so each push needs
    // its matching popreg under the same condition.
    if (relop)
        pushreg(sPRI);
    if (assignelement)
        pushreg(sALT);
    int pushed = 1;
    // Assignment and unary operators pass just PRI. Otherwise both registers go on the stack, and
    // the swapped order matches the function's reversed parameters.
    if (oper == nullptr || numparam == 1) {
        pushreg(sPRI);
    } else if (swapped) {
        pushreg(sALT);
        pushreg(sPRI);
        pushed = 2;
    } else {
        pushreg(sPRI);
        pushreg(sALT);
        pushed = 2;
    }
    markexpr(1, nullptr, 0);
    callsymbol(sym, pushed);
    // The expression takes on the function's own tag, which may differ from both operands' tags.
    if (resulttag != nullptr)
        *resulttag = sym->tag;
    if (relop)
        popreg(sALT);
    if (assignelement)
        popreg(sALT);
    if (incdec && lval != nullptr) {
        if (element)
            popreg(sALT);
        store(lval);
        swapregs();
    }
    return 1;
}
