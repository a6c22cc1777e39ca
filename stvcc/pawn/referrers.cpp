// Referrer reduction: functions and variables that nothing reachable uses lose
// their usage marks, so that the code generator leaves them out.
#include <cstring>

#include "stvcc/pawn/sc.h"

namespace {

// Clears the read and written marks of global variables and functions whose referrer slots are all
// null. A function cleared this way is also taken out of the other symbols' slots, which may leave
// those without a user, so passes repeat until one empties no slot.
bool hasReferrers(const symbol_t* sym) {
    for (int i = 0; i < sym->referrer_count; ++i)
        if (sym->referrers[i] != nullptr) return true;
    return false;
}

}  // namespace

void reduce_referrers() {
    int removed;
    // If a is used only by b and b by nothing, one pass clears b and empties a's slot; when a
    // stands earlier in the list, the next pass clears it.
    do {
        removed = 0;
        for (symbol_t* sym = glbtab.next; sym != nullptr; sym = sym->next) {
            if (sym->parent != nullptr) continue;
            if (sym->kind == K_VARIABLE || sym->kind == K_ARRAY) {
                if ((sym->usage & U_PUBLIC) == 0 && !hasReferrers(sym))
                    sym->usage = static_cast<std::uint16_t>(sym->usage & ~(U_READ | U_WRITTEN));
            } else if (sym->kind == K_FUNCTN) {
                if ((sym->usage & (U_PUBLIC | U_NATIVE)) != 0 || (sym->flags & SF_STARTFUNC) != 0) continue;
                if (std::strcmp(sym->name, "entry") == 0 || std::strcmp(sym->name, "exit") == 0) continue;
                if (hasReferrers(sym)) continue;
                sym->usage = static_cast<std::uint16_t>(sym->usage & ~(U_READ | U_WRITTEN));
                for (symbol_t* other = glbtab.next; other != nullptr; other = other->next) {
                    for (int i = 0; i < other->referrer_count; ++i) {
                        if (other->referrers[i] == sym) {
                            other->referrers[i] = nullptr;
                            // The shortcut may point at the entry just emptied.
                            other->last_referrer = nullptr;
                            removed++;
                        }
                    }
                }
            }
        }
    } while (removed != 0);
}
