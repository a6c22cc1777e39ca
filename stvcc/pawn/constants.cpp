// Named constants shared by the whole core: definition, host predefinition and
// evaluation of constant expressions.
#include "stvcc/pawn/sc.h"

symbol_t* add_constant(const char* name, cell val, int vclass, int tag) {
    symbol_t* sym = findglb(name, 3);
    if (sym == nullptr) sym = findloc(name);
    if (sym == nullptr) {
        sym = addsym(name, val, K_CONSTEXPR, vclass, tag, U_DEFINED);
        if (sc_status == 0) sym->usage = static_cast<std::uint16_t>(sym->usage | U_DECLARED);
        return sym;
    }
    if (sym->kind == K_CONSTEXPR && sym->tag == tag) {
        if (sym->address != val) {
            error(201, name);
            sym->address = val;
        }
        return sym;
    }
    error(21, name);
    return nullptr;
}

int pc_addconstant(const char* name, cell val, int tag) {
    errorset(1, 0);
    sc_status = 0;
    add_constant(name, val, S_GLOBAL, tag);
    return 1;
}

int constexprpwn(cell* val, int* tag, symbol_t** symptr) {
    int index = 0;
    cell cidx = 0;
    // A caller that is already staging keeps the text it staged before the expression.
    const bool wasStaging = staging != 0;
    if (!wasStaging) stgset(1);
    stgget(&index, &cidx);
    errorset(2, 0);
    value lval;
    int ident = expression(val, tag, symptr, 0, &lval);
    stgdel(index, cidx);
    if (!wasStaging) stgset(0);
    bool constant = ident == iCONSTEXPR;
    if (!constant) {
        error(8);
        if (val != nullptr) *val = 0;
        if (tag != nullptr) *tag = 0;
        if (symptr != nullptr) *symptr = nullptr;
    }
    errorset(3, 0);
    return constant ? 1 : 0;
}
