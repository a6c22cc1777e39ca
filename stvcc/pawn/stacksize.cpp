// Stack-usage estimate: the largest sum of stack needs along a chain of callers.
#include "stvcc/pawn/sc.h"

std::int64_t max_stacksize_recurse(symbol_t** sourcesym, symbol_t* sym, std::int64_t basesize, int* pubfuncparams,
                                   int* recursion) {
    std::int64_t largest = sym->info;
    for (int i = 0; i < sym->referrer_count; ++i) {
        symbol_t* ref = sym->referrers[i];
        if (ref == nullptr) continue;
        bool inPath = false;
        int depth = 0;
        for (; sourcesym[depth] != nullptr; ++depth)
            if (sourcesym[depth] == ref) inPath = true;
        if (inPath) {
            if ((sc_debug & 2) != 0 || verbosity > 1) {
                char name[64];
                errorset(5, sym->file);
                errorset(4, sym->line);
                error(237, funcdisplayname(name, sym->name));
            }
            *recursion = 1;
            break;
        }
        // The path holds each function once: the caller may have placed this one already.
        bool appended = depth == 0 || sourcesym[depth - 1] != sym;
        if (appended) {
            sourcesym[depth] = sym;
            sourcesym[depth + 1] = nullptr;
        }
        std::int64_t result = max_stacksize_recurse(sourcesym, ref, sym->info, pubfuncparams, recursion);
        if (appended) sourcesym[depth] = nullptr;
        if (result > largest) largest = result;
    }
    if ((sym->usage & U_PUBLIC) != 0) {
        int count = 0;
        for (const arginfo_t* arg = symbol_args(sym); arg != nullptr && arg->kind != 0; ++arg) ++count;
        if (count > *pubfuncparams) *pubfuncparams = count;
    }
    errorset(3, 0);
    errorset(0, 0);
    return largest + basesize;
}
