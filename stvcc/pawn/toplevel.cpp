// Top-level declarations of a program and their storage-class qualifiers.
#include <cstring>

#include "stvcc/pawn/sc.h"

// Drives the parsing of a program's top level, reading a token at a time and handing each
// declaration to the routine for its kind. For declarations that start with a storage class or
// "new", getclassspec first gathers the qualifiers into four flags and pushes back the first token
// that is not one. If they are invalid it returns 0, and parse skips the declaration call.
int getclassspec(int initialtok, int* fpublic, int* fstatic, int* fstock, int* fconst) {
    *fpublic = *fstatic = *fstock = *fconst = 0;
    bool ok = true;
    // Recording the opening keyword first lets the loop catch its repetition, as in "stock stock".
    switch (initialtok) {
    case TK_PUBLIC: *fpublic = 1; break;
    case TK_STOCK: *fstock = 1; break;
    case TK_STATIC: *fstatic = 1; break;
    default: break;
    }
    for (;;) {
        cell val;
        char* str;
        int tok = lex(&val, &str);
        int* flag = nullptr;
        switch (tok) {
        case TK_CONST: flag = fconst; break;
        case TK_PUBLIC: flag = fpublic; break;
        case TK_STATIC: flag = fstatic; break;
        case TK_STOCK: flag = fstock; break;
        default: break;
        }
        if (flag == nullptr) {
            lexpush();
            break;
        }
        if (*flag) {
            // The loop goes on after a duplicate, so the remaining qualifiers are still consumed.
            error(42);
            ok = false;
        }
        *flag = 1;
    }
    if (*fpublic && *fstatic) {
        // A declaration cannot be both public and static, so both flags are dropped.
        error(42);
        *fpublic = *fstatic = 0;
        ok = false;
    }
    return ok ? 1 : 0;
}

void parse() {
    max_stacksize_reset();
    while (freading) {
        cell val;
        char* str;
        int tok = lex(&val, &str);
        int fpublic, fstatic, fstock, fconst;
        switch (tok) {
        case 0:
            break;
        case '{':
            error(55);
            break;
        case '}':
            error(54);
            break;
        case TK_CONST:
            decl_const(S_GLOBAL);
            break;
        case TK_EXIT:
            lexsettoken(TK_SYMBOL, "exit");
            [[fallthrough]];
        case TK_OPERATOR:
        case TK_SYMBOL:
        case TK_LABEL:
            // newfunc reads the declaration from its first token, so that token goes back.
            lexpush();
            if (!newfunc(nullptr, -1, 0, 0, 0)) {
                error(10);
                lexclr(1);
                // Drops literals queued by the rejected declaration.
                litidx = 0;
            }
            break;
        case TK_FORWARD:
            funcstub(0);
            break;
        case TK_NATIVE:
            funcstub(1);
            break;
        case TK_NEW:
            if (getclassspec(tok, &fpublic, &fstatic, &fstock, &fconst))
                declglb(nullptr, 0, fpublic, fstatic, fstock, fconst);
            break;
        case TK_PUBLIC:
        case TK_STATIC:
        case TK_STOCK:
            if (getclassspec(tok, &fpublic, &fstatic, &fstock, &fconst))
                declfuncvar(fpublic, fstatic, fstock, fconst);
            break;
        default:
            // Reading the token may have ended the input, which is not a syntax error.
            if (freading) {
                error(10);
                lexclr(1);
                litidx = 0;
            }
        }
    }
    sc_attachdocumentation(nullptr, 0);
}
