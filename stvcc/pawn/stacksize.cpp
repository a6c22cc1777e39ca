// Stack-usage estimate: the largest sum of stack needs along a chain of callers.
//
// The walk over the referrer graph is memoised per function: without it, every
// caller path is enumerated again, which is exponential on diamond-shaped call
// graphs. A function's figure does not depend on the path that reached it unless
// the graph has a cycle, and then the estimate is reported as unknown anyway.
#include <unordered_map>
#include <unordered_set>

#include "stvcc/pawn/sc.h"

namespace {

std::unordered_map<const symbol_t*, std::int64_t> g_walked;   // function -> own size plus largest caller chain
std::unordered_set<const symbol_t*> g_onpath;

std::int64_t walk(symbol_t* sym, int* pubfuncparams, int* recursion) {
    if (auto done = g_walked.find(sym); done != g_walked.end()) return done->second;
    g_onpath.insert(sym);
    std::int64_t largest = 0;
    for (int i = 0; i < sym->referrer_count; ++i) {
        symbol_t* ref = sym->referrers[i];
        if (ref == nullptr) continue;
        if (g_onpath.count(ref) != 0) {
            if ((sc_debug & 2) != 0 || verbosity > 1) {
                char name[2 * sNAMEMAX + 16];
                errorset(5, sym->file);
                errorset(4, sym->line);
                error(237, funcdisplayname(name, sym->name));
            }
            *recursion = 1;
            break;
        }
        std::int64_t result = walk(ref, pubfuncparams, recursion);
        if (result > largest) largest = result;
    }
    g_onpath.erase(sym);
    if ((sym->usage & U_PUBLIC) != 0) {
        const int count = countArgs(sym);
        if (count > *pubfuncparams) *pubfuncparams = count;
    }
    errorset(3, 0);
    errorset(0, 0);
    std::int64_t total = sym->info + largest;
    g_walked.emplace(sym, total);
    return total;
}

}  // namespace

void max_stacksize_reset() {
    g_walked.clear();
    g_onpath.clear();
}

std::int64_t max_stacksize_recurse(symbol_t** sourcesym, symbol_t* sym, std::int64_t basesize, int* pubfuncparams,
                                   int* recursion) {
    // Functions already on the caller's path count as recursion when met again.
    for (int i = 0; sourcesym != nullptr && sourcesym[i] != nullptr; ++i)
        if (sourcesym[i] != sym) g_onpath.insert(sourcesym[i]);
    std::int64_t result = walk(sym, pubfuncparams, recursion) + basesize;
    for (int i = 0; sourcesym != nullptr && sourcesym[i] != nullptr; ++i)
        if (sourcesym[i] != sym) g_onpath.erase(sourcesym[i]);
    return result;
}
