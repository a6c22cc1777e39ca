// Expression compiler: precedence levels with constant folding, primaries and
// function calls. Constants produce no code until they are needed as a value.
#include <cstring>

#include "stvcc/pawn/sc.h"

int sc_intest;
int pc_sideeffect;
int sc_allowproccall;
int pc_docexpr;

namespace {

int hier13(value* lval);

bool isConst(const value* lval) {
    return lval->ident == iCONSTEXPR;
}

void makeConst(value* lval, cell val, int tag) {
    *lval = value{};
    lval->ident = iCONSTEXPR;
    lval->constval = val;
    lval->tag = tag;
}

// Brings a value into PRI; `lvalue` tells whether it still has to be loaded.
void loadValue(value* lval, int lvalue) {
    if (isConst(lval)) {
        ldconst(lval->constval, sPRI);
    } else if (lvalue) {
        rvalue(lval);
    }
    if (lval->ident != iCONSTEXPR) lval->ident = iEXPRESSION;
}

cell flooreddiv(cell a, cell b, bool remainder) {
    if (b == 0) {
        error(29);
        return 0;
    }
    if (a == INT64_MIN && b == -1) return remainder ? 0 : a; // would overflow
    cell q = a / b;
    cell r = a - b * q;
    if (r != 0 && ((r < 0) != (b < 0))) {
        q -= 1;
        r += b;
    }
    return remainder ? r : q;
}

cell fold(int op, cell a, cell b) {
    auto ua = static_cast<ucell>(a), ub = static_cast<ucell>(b);
    switch (op) {
    case '|': return a | b;
    case '^': return a ^ b;
    case '&': return a & b;
    case TK_EQ: return a == b;
    case TK_NE: return a != b;
    case '<': return a < b;
    case '>': return a > b;
    case TK_LE: return a <= b;
    case TK_GE: return a >= b;
    case TK_SHR: return a >> (ub & 63);
    case TK_USHR: {
        ucell mask = pc_cellsize >= 8 ? ~ucell{0} : ((ucell{1} << (8 * pc_cellsize)) - 1);
        return static_cast<cell>((ua & mask) >> (ub & 63));
    }
    case TK_SHL: return static_cast<cell>(ua << (ub & 63));
    case '+': return static_cast<cell>(ua + ub);
    case '-': return static_cast<cell>(ua - ub);
    case '*': return static_cast<cell>(ua * ub);
    case '/': return flooreddiv(a, b, false);
    case '%': return flooreddiv(a, b, true);
    default: return 0;
    }
}

void emitOperator(int op) {
    switch (op) {
    case '|': ob_or(); break;
    case '^': ob_xor(); break;
    case '&': ob_and(); break;
    case TK_EQ: ob_eq(); break;
    case TK_NE: ob_ne(); break;
    case '<': os_lt(); break;
    case '>': os_gt(); break;
    case TK_LE: os_le(); break;
    case TK_GE: os_ge(); break;
    case TK_SHR: os_sar(); break;
    case TK_USHR: ou_sar(); break;
    case TK_SHL: ob_sal(); break;
    case '+': ob_add(); break;
    case '-': ob_sub(); break;
    case '*': os_mult(); break;
    case '/': os_div(); break;
    case '%': os_mod(); break;
    default: break;
    }
}

bool isRelational(int op) {
    return op == '<' || op == '>' || op == TK_LE || op == TK_GE;
}

// Operators of the left-associative levels, lowest precedence first.
const int kLevels[][4] = {
    {TK_EQ, TK_NE, 0, 0},       // equality
    {'<', '>', TK_LE, TK_GE},   // relational
    {'|', 0, 0, 0},
    {'^', 0, 0, 0},
    {'&', 0, 0, 0},
    {TK_SHL, TK_SHR, TK_USHR, 0},
    {'+', '-', 0, 0},
    {'*', '/', '%', 0},
};
constexpr int kLevelCount = sizeof kLevels / sizeof kLevels[0];

int matchOperator(int level) {
    cell val;
    char* str;
    int tok = lex(&val, &str);
    for (int op : kLevels[level])
        if (op != 0 && op == tok) return tok;
    lexpush();
    return 0;
}

int unary(value* lval);

int binaryLevel(int level, value* lval) {
    if (level >= kLevelCount) return unary(lval);
    int lvalue = binaryLevel(level + 1, lval);
    int op = matchOperator(level);
    if (op == 0) return lvalue;
    sc_allowproccall = 0;
    bool chain = false;
    cell chainResult = 1;
    while (op != 0) {
        bool leftConst = isConst(lval);
        if (!leftConst) {
            loadValue(lval, lvalue);
            pushreg(sPRI);
        }
        value right;
        int rlvalue = binaryLevel(level + 1, &right);
        bool rightConst = isConst(&right);
        if (lval->tag != right.tag) error(213);
        if (leftConst && rightConst) {
            cell result = fold(op, lval->constval, right.constval);
            if (isRelational(op)) {
                chainResult = chainResult && result;
                makeConst(lval, right.constval, 1);
                chain = true;
            } else {
                makeConst(lval, result, lval->tag);
            }
        } else {
            loadValue(&right, rlvalue);
            if (leftConst) ldconst(lval->constval, sALT);
            else popreg(sALT);
            if (isRelational(op) && chain) {
                // a chained comparison: only constant chains are folded here
                error(29);
            }
            emitOperator(op);
            *lval = value{};
            lval->ident = iEXPRESSION;
            chain = false;
        }
        if (level <= 1) lval->tag = 1; // comparisons give "bool"
        lvalue = 0;
        op = matchOperator(level);
    }
    if (chain && isConst(lval)) lval->constval = chainResult;
    return 0;
}

// "&&" and "||" fold on constants; run-time short circuits are not compiled yet.
int logicalLevel(int tokop, value* lval) {
    int lvalue = tokop == TK_LOGOR ? logicalLevel(TK_LOGAND, lval) : binaryLevel(0, lval);
    while (matchtoken(tokop)) {
        value right;
        int rl = tokop == TK_LOGOR ? logicalLevel(TK_LOGAND, &right) : binaryLevel(0, &right);
        (void)rl;
        if (isConst(lval) && isConst(&right)) {
            bool result = tokop == TK_LOGAND ? (lval->constval && right.constval) : (lval->constval || right.constval);
            makeConst(lval, result ? 1 : 0, 1);
        } else {
            error(29);
            makeConst(lval, 0, 1);
        }
        lvalue = 0;
    }
    return lvalue;
}

int hier13(value* lval) {
    int lvalue = logicalLevel(TK_LOGOR, lval);
    if (matchtoken('?')) {
        value first, second;
        int saved = sc_allowtags;
        sc_allowtags = 0;
        hier13(&first);
        sc_allowtags = saved;
        needtoken(':');
        hier13(&second);
        if (isConst(lval) && isConst(&first) && isConst(&second)) {
            makeConst(lval, lval->constval ? first.constval : second.constval, first.tag);
        } else {
            error(29);
            makeConst(lval, 0, 0);
        }
        return 0;
    }
    return lvalue;
}

void callfunction(symbol_t* sym, value* lval, int matchparanthesis) {
    *lval = value{};
    lval->ident = iEXPRESSION;
    lval->tag = sym->tag;
    sc_allowproccall = 0;
    if ((sym->flags & SF_DEPRECATED) != 0) error(234, sym->name, sym->doc != nullptr ? sym->doc : "");
    stgmark(1);
    int count = 0;
    bool close = matchparanthesis ? matchtoken(')') != 0 : matchtoken(TK_TERM) != 0;
    if (!matchparanthesis && close) lexpush();
    const arginfo_t* args = symbol_args(sym);
    int declaredArgs = 0;
    while (args != nullptr && args[declaredArgs].kind != 0) ++declaredArgs;
    while (!close && freading) {
        if (count < 127) stgmark(static_cast<char>(128 + count));
        else error(45);
        value arg;
        int argl = hier14(&arg);
        loadValue(&arg, argl);
        if (count >= declaredArgs && !(declaredArgs > 0 && args[declaredArgs - 1].kind == K_VARARGS)) error(202);
        pushreg(sPRI);
        markexpr(1, nullptr, 0);
        ++count;
        if (matchparanthesis) {
            if (matchtoken(')')) break;
            if (!needtoken(',')) break;
        } else {
            if (!matchtoken(',')) break;
        }
        int next = lexpeek();
        if (next == TK_ENDEXPR || next == 0) break;
    }
    if (count < declaredArgs && !(args[count].kind == K_VARARGS)) error(202);
    stgmark(2);
    pushval(static_cast<cell>(count) * pc_cellsize);
    ffcall(sym, nullptr, count);
    if (sc_status != 3) markusage(sym, U_READ);
    pc_sideeffect = 1;
    if (curfunc != nullptr) {
        std::int64_t need = declared + count + ((sym->usage & U_NATIVE) == 0 ? 1 : 0) + 1;
        if (need > curfunc->info) curfunc->info = need;
    }
}

int primary(value* lval) {
    cell val;
    char* str;
    int tok = lex(&val, &str);
    switch (tok) {
    case '(': {
        int lvalue = hier14(lval);
        needtoken(')');
        return lvalue;
    }
    case TK_NUMBER:
        makeConst(lval, val, 0);
        return 0;
    case TK_RATIONAL:
        makeConst(lval, val, sc_rationaltag);
        return 0;
    case TK_DEFINED: {
        int parens = 0;
        while (matchtoken('(')) ++parens;
        tok = lex(&val, &str);
        int result = 0;
        if (tok == TK_SYMBOL) result = is_defined_name(str);
        else error(20, str);
        while (parens-- > 0) needtoken(')');
        makeConst(lval, result, 0);
        return 0;
    }
    case TK_SYMBOL: {
        char name[sNAMEMAX + 1];
        std::snprintf(name, sizeof name, "%s", str);
        symbol_t* sym = findloc(name);
        if (sym == nullptr) sym = findglb(name, 1);
        if (sym == nullptr) {
            if (lexpeek() == '(') {
                sym = fetchfunc(name, 0);
            } else {
                error(17, name);
                makeConst(lval, 0, 0);
                return 0;
            }
        }
        if (sym == nullptr) {
            makeConst(lval, 0, 0);
            return 0;
        }
        if (sym->kind == K_CONSTEXPR) {
            markusage(sym, U_READ);
            makeConst(lval, sym->address, sym->tag);
            return 0;
        }
        if (sym->kind == K_FUNCTN) {
            if (matchtoken('(')) {
                callfunction(sym, lval, 1);
            } else if (sc_allowproccall) {
                callfunction(sym, lval, 0);
            } else {
                error(29);
                makeConst(lval, 0, 0);
            }
            return 0;
        }
        if (sym->kind == K_VARIABLE || sym->kind == K_REFERENCE) {
            *lval = value{};
            lval->sym = sym;
            lval->ident = static_cast<char>(sym->kind);
            lval->tag = sym->tag;
            return 1;
        }
        error(33, name);
        makeConst(lval, 0, 0);
        return 0;
    }
    default:
        error(29);
        // Tokens that end a statement stay for the statement parser; anything else is
        // consumed so that parsing always moves on.
        if (tok == ';' || tok == '}' || tok == TK_ENDEXPR || tok == 127 || tok == 0 || tok == TK_TERM) lexpush();
        makeConst(lval, 0, 0);
        return 0;
    }
}

int unary(value* lval) {
    cell val;
    char* str;
    int tok = lex(&val, &str);
    switch (tok) {
    case '-':
    case '!':
    case '~': {
        int lvalue = unary(lval);
        if (isConst(lval)) {
            if (tok == '-') makeConst(lval, static_cast<cell>(ucell{0} - static_cast<ucell>(lval->constval)), lval->tag);
            else if (tok == '!') makeConst(lval, !lval->constval, 1);
            else makeConst(lval, ~lval->constval, lval->tag);
        } else {
            loadValue(lval, lvalue);
            if (tok == '-') neg();
            else if (tok == '!') lneg();
            else invert();
            if (tok == '!') lval->tag = 1;
        }
        return 0;
    }
    case TK_LABEL: {
        int tag = pc_addtag(str);
        int lvalue = unary(lval);
        lval->tag = tag;
        return lvalue;
    }
    default:
        lexpush();
        return primary(lval);
    }
}

}  // namespace

int hier14(value* lval) {
    int lvalue = hier13(lval);
    cell val;
    char* str;
    int tok = lex(&val, &str);
    if (tok != '=') {
        lexpush();
        return lvalue;
    }
    if (sc_intest) error(211);
    sc_allowproccall = 0;
    value right;
    int rl = hier14(&right);
    loadValue(&right, rl);
    if (!lvalue || lval->sym == nullptr || (lval->sym->usage & U_DECLARED) != 0) {
        error(22, lval->sym != nullptr ? lval->sym->name : "-unknown-");
    } else {
        if (lval->tag != 0 && lval->tag != right.tag) error(213);
        store(lval);
        markusage(lval->sym, U_WRITTEN);
    }
    pc_sideeffect = 1;
    *lval = value{};
    lval->ident = iEXPRESSION;
    return 0;
}

int expression(cell* val, int* tag, symbol_t** symptr, int chkfuncresult, value* lval) {
    (void)chkfuncresult;
    value local;
    value* result = lval != nullptr ? lval : &local;
    *result = value{};
    int lvalue = hier14(result);
    if (isConst(result)) {
        if (val != nullptr) *val = result->constval;
    } else if (lvalue) {
        rvalue(result);
        result->ident = iEXPRESSION;
    }
    if (tag != nullptr) *tag = result->tag;
    if (symptr != nullptr) *symptr = result->sym;
    return result->ident;
}
