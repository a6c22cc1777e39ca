// The global and local symbol lists: creation, lookup, usage marks, deletion and end-of-scope checks.
// Both lists keep their linked form (the global one sorted by name, the local one newest
// first); a name index beside each keeps lookups and sorted insertion from walking the lists.
#include "stvcc/pawn/sc.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Root records, not symbols: the first real symbol is at next. As a root can serve as predecessor,
// linking and unlinking need no special case for the first symbol.
symbol_t glbtab = {};
symbol_t loctab = {};

namespace {

// Symbols of one name, in list order.
using NameGroup = std::vector<symbol_t*>;

// Names are looked up many times for each time one is added or removed: a look-up hashes the
// name while it scans it (no length first, no string made) and probes an open table of
// pointers to the groups, which the maps below own.
class NameTable {
public:
    NameGroup* find(const char* name) const {
        return find(name, hash(name));
    }
    // With the name's hash already in hand (both tables hash alike).
    NameGroup* find(const char* name, std::uint64_t h) const {
        // With no slots yet, even index 0 would be out of bounds.
        if (slots_.empty())
            return nullptr;
        // Linear probing with wrap-around. It ends because insert keeps at least half of the slots
        // empty.
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.group == nullptr)
                return nullptr;
            // Comparing the stored hashes first spares a strcmp for nearly all foreign entries in
            // the run.
            if (slot.hash == h && std::strcmp(slot.name, name) == 0)
                return slot.group;
        }
    }
    // `name` must stay in place while the entry is in the table.
    void insert(const char* name, NameGroup* group) {
        // Keeps the table at most half full: 64 slots take 32 entries, and the 33rd doubles them
        // to 128.
        if (2 * (used_ + 1) > slots_.size())
            rehash(slots_.empty() ? 64 : 2 * slots_.size());
        place(Slot{hash(name), name, group});
        ++used_;
    }
    void erase(const char* name) {
        if (slots_.empty())
            return;
        const std::uint64_t h = hash(name);
        std::size_t i = h & mask_;
        while (true) {
            if (slots_[i].group == nullptr)
                return;
            if (slots_[i].hash == h && std::strcmp(slots_[i].name, name) == 0)
                break;
            i = (i + 1) & mask_;
        }
        // Moves later entries of the probe run back over the hole, so that no look-up stops
        // short of its entry.
        for (std::size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
            if (slots_[j].group == nullptr)
                break;
            const std::size_t home = slots_[j].hash & mask_;
            // An entry may fill the hole unless its home slot lies after the hole. With the hole
            // at 5 and an entry at 7, home 5 gives 2 >= 2 and it moves; home 6 gives 1 >= 2 and it
            // stays, since a probe from 6 would miss slot 5. The mask makes both distances right
            // across the table's end.
            if (((j - home) & mask_) >= ((j - i) & mask_)) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        // Empties the last hole; the entry that stood there, if any moved, has its copy further
        // up.
        slots_[i] = Slot{};
        --used_;
    }
    // Drops the slots alone; the groups belong to the maps.
    void clear() {
        slots_.clear();
        mask_ = 0;
        used_ = 0;
    }

    // Public so that findconst can hash once for both tables.
    static std::uint64_t hash(const char* name) {
        std::uint64_t h = 0xCBF29CE484222325ull;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != '\0'; ++p)
            h = (h ^ *p) * 0x100000001B3ull;
        // Slots are picked by the low bits, so these last steps mix the high bits down into them.
        h ^= h >> 31;
        h *= 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 29);
    }
private:
    struct Slot {
        // Kept so that rehash and erase can work out the home slot without reading the name again.
        std::uint64_t hash = 0;
        // Borrowed from the key of the owning map entry, which must outlive the slot.
        const char* name = nullptr;
        NameGroup* group = nullptr;   // null for an empty slot
    };
    // Expects a free slot and a name that is not in the table yet, as it does not look for
    // duplicates.
    void place(const Slot& entry) {
        std::size_t i = entry.hash & mask_;
        while (slots_[i].group != nullptr)
            i = (i + 1) & mask_;
        slots_[i] = entry;
    }
    // The size must be a power of two, because size - 1 serves as the mask. Each entry is placed
    // anew, as its home slot depends on that mask.
    void rehash(std::size_t size) {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(size, Slot{});
        mask_ = size - 1;
        for (const Slot& entry : old)
            if (entry.group != nullptr)
                place(entry);
    }
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t used_ = 0;
};

// The global groups in name order, for sorted insertion; the local ones by name. Nothing
// walks the local map, so its order is free.
std::map<std::string, NameGroup, std::less<>> g_globalIndex;
std::unordered_map<std::string, NameGroup> g_localIndex;
// Both by name for look-ups; the keys are those of the maps above, which never move.
NameTable g_globalByName;
NameTable g_localByName;

// Just the two symbol lists are indexed; another root gives null, as an unknown name does.
NameGroup* group_of(const symbol_t* root, const char* name) {
    if (root == &glbtab)
        return g_globalByName.find(name);
    if (root == &loctab)
        return g_localByName.find(name);
    return nullptr;
}

// Finds the group through sym->name, so it must run while the symbol still has the name it was
// linked under.
void index_remove(const symbol_t* root, symbol_t* sym) {
    NameGroup* group = group_of(root, sym->name);
    if (group == nullptr)
        return;
    std::erase(*group, sym);
    // An empty group must go at once: last_before calls back() on a neighbouring group, which
    // needs at least one symbol.
    if (group->empty()) {
        if (root == &glbtab) {
            // The table goes first, since its slot points at the key text that erasing the map
            // node frees.
            g_globalByName.erase(sym->name);
            g_globalIndex.erase(g_globalIndex.find(std::string_view(sym->name)));
        } else {
            g_localByName.erase(sym->name);
            g_localIndex.erase(sym->name);
        }
    }
}

// The last global symbol whose name is smaller than `name`, or the root record.
symbol_t* last_before(const char* name) {
    // With "alpha" and "delta" present, "beta" gets "delta" from lower_bound; stepping back gives
    // the group of "alpha", whose last symbol is the one to insert after.
    auto it = g_globalIndex.lower_bound(std::string_view(name));
    return it != g_globalIndex.begin() ? std::prev(it)->second.back() : &glbtab;
}

// Links `sym` first among its name's symbols: in name order in the global list, at the
// head of the local one.
void link_symbol(symbol_t* sym, bool global) {
    if (global) {
        symbol_t* prev = last_before(sym->name);
        sym->next = prev->next;
        prev->next = sym;
        auto [it, added] = g_globalIndex.try_emplace(sym->name);
        // Just a new name needs a slot. The pointers to its key and group stay valid until
        // index_remove erases the node.
        if (added)
            g_globalByName.insert(it->first.c_str(), &it->second);
        NameGroup& group = it->second;
        // Front insertion mirrors the list, so look-ups that take the first match find the newest
        // symbol of a name.
        group.insert(group.begin(), sym);
    } else {
        sym->next = loctab.next;
        loctab.next = sym;
        auto [it, added] = g_localIndex.try_emplace(sym->name);
        if (added)
            g_localByName.insert(it->first.c_str(), &it->second);
        NameGroup& group = it->second;
        group.insert(group.begin(), sym);
    }
}

// The symbol before `sym` in `root`'s list (the root record when it is first), or null.
symbol_t* find_prev(symbol_t* root, const symbol_t* sym) {
    // The global list is sorted: start at the last symbol of the nearest smaller name.
    symbol_t* prev = root == &glbtab ? last_before(sym->name) : root;
    // In the global list this passes just the symbols of the same name; in the local list it
    // starts at the head.
    while (prev->next != nullptr && prev->next != sym)
        prev = prev->next;
    return prev->next == sym ? prev : nullptr;
}

// Unlinks `sym` from `root`'s list; `prev` is its predecessor when known.
void unlink_symbol(symbol_t* root, symbol_t* sym, symbol_t* prev = nullptr) {
    // The given predecessor is a hint that is checked before use. A symbol that is not in the list
    // leaves both list and index untouched.
    if (prev == nullptr || prev->next != sym) {
        prev = find_prev(root, sym);
        if (prev == nullptr)
            return;
    }
    prev->next = sym->next;
    sym->next = nullptr;
    index_remove(root, sym);
}

bool starts_like_name(const char* name) {
    unsigned char c = static_cast<unsigned char>(name[0]);
    return std::isalpha(c) || c == '@' || c == '_';
}

// Deletes the root record too, whereas delete_statelisttable keeps it.
void free_statelist(statelist_t* root) {
    if (root == nullptr)
        return;
    statelist_t* entry = root->next;
    while (entry != nullptr) {
        statelist_t* next = entry->next;
        delete entry;
        entry = next;
    }
    delete root;
}

// Looks up the whole parent chain, so an inner dimension counts as well as the outer one.
bool has_function_parent(const symbol_t* sym) {
    for (const symbol_t* p = sym->parent; p != nullptr; p = p->parent)
        if (p->kind == K_FUNCTN)
            return true;
    return false;
}

// Removes (and frees) every symbol of both lists that depends on `parent`; true when any was removed.
// Dimensions of an array carry its name, so only that name's symbols are candidates.
bool remove_dependants(const symbol_t* parent) {
    bool removed = false;
    for (symbol_t* root : {&loctab, &glbtab}) {
        while (true) {
            // Fetched anew each round, because unlinking the last symbol of a name destroys its
            // group.
            NameGroup* group = group_of(root, parent->name);
            symbol_t* child = nullptr;
            if (group != nullptr)
                for (symbol_t* sym : *group)
                    if (sym->parent == parent) {
                        child = sym;
                        break;
                    }
            if (child == nullptr)
                break;
            unlink_symbol(root, child);
            // The child's own dependants are found by comparing their parent with it, so it must
            // stay allocated until they are gone. For a three-dimensional array this goes down one
            // dimension per call.
            remove_dependants(child);
            free_symbol(child);
            removed = true;
        }
    }
    return removed;
}

}  // namespace

// The array ends at an entry of kind 0, so even an empty argument list needs that one entry.
void free_arglist(arginfo_t* args) {
    if (args == nullptr)
        return;
    for (arginfo_t* arg = args; arg->kind != 0; ++arg)
        free_arginfo(*arg);
    delete[] args;
}

// Packs length, first, last and middle byte: "main" gives 4, 'm', 'n' and 'i', so 0x046D6E69. An
// empty name gives 0. The name tables do not use this value; they have their own hash.
std::uint32_t namehash(const char* name) {
    std::size_t length = std::strlen(name);
    if (length == 0)
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(name);
    return static_cast<std::uint32_t>((static_cast<std::uint32_t>(length) << 24) +
                                      (static_cast<std::uint32_t>(bytes[0]) << 16) +
                                      (static_cast<std::uint32_t>(bytes[length - 1]) << 8) + bytes[length / 2]);
}

// Creates a symbol and links it ahead of older ones of the same name; duplicates are not checked.
// Returns null after error 103 when memory runs out.
symbol_t* addsym(const char* name, cell addr, int kind, int scope, int tag, int usage) {
    auto* sym = new (std::nothrow) symbol_t{};
    symbol_t** referrers = new (std::nothrow) symbol_t*[1];
    if (sym == nullptr || referrers == nullptr) {
        delete sym;
        delete[] referrers;
        error(103);
        return nullptr;
    }
    // Longer names are cut to sNAMEMAX characters. The hash below is taken from the cut name, as
    // are the index keys.
    std::strncpy(sym->name, name, sNAMEMAX);
    sym->name[sNAMEMAX] = '\0';
    sym->hash = namehash(sym->name);
    sym->address = addr;
    sym->code_end = code_idx;
    sym->kind = static_cast<std::uint8_t>(kind);
    sym->scope = static_cast<std::uint8_t>(scope);
    sym->tag = tag;
    sym->usage = static_cast<std::uint16_t>(usage);
    // -1 makes the symbol visible from every file; another value limits it to the file of that
    // number.
    sym->file_scope = -1;
    sym->file = fcurrent;
    sym->line = pc_curline;
    // One empty slot from the start, because refer_symbol grows the list by doubling and could not
    // grow from 0.
    referrers[0] = nullptr;
    sym->referrers = referrers;
    sym->referrer_count = 1;
    // Comes after the name is set, since linking sorts and indexes by it.
    link_symbol(sym, scope == S_GLOBAL);
    return sym;
}

// The order matters: unlinking needs the old name to find the index entry, and linking needs the
// new one to find the place.
void rename_symbol(symbol_t* sym, const char* newname) {
    const bool global = sym->scope == S_GLOBAL;
    symbol_t* root = global ? &glbtab : &loctab;
    unlink_symbol(root, sym);
    std::strncpy(sym->name, newname, sNAMEMAX);
    sym->name[sNAMEMAX] = '\0';
    sym->hash = namehash(sym->name);
    link_symbol(sym, global);
}

// An array becomes one symbol per dimension, all of the same name, each the parent of the next.
// The outermost, which has no parent, is returned; other kinds ignore the dimension arguments.
symbol_t* addvariable(const char* name, cell addr, int kind, int scope, int tag, const cell dim[],
                      constval_t* const dimnames[], int numdim, int flags) {
    if (kind != K_ARRAY && kind != K_REFARRAY)
        return addsym(name, addr, kind, scope, tag, U_DEFINED);
    if (numdim <= 0)
        return nullptr;
    symbol_t* top = nullptr;
    symbol_t* parent = nullptr;
    for (int level = 0; level < numdim; ++level) {
        symbol_t* sym = addsym(name, addr, kind, scope, tag, U_DEFINED);
        if (sym == nullptr)
            return top;
        sym->dim_or_args = dim[level];
        sym->dim_names = dimnames != nullptr ? dimnames[level] : nullptr;
        // Counts down to 0 at the innermost: three dimensions get levels 2, 1 and 0.
        sym->dim_level = static_cast<std::int16_t>(numdim - 1 - level);
        sym->parent = parent;
        // Marks the innermost dimension alone.
        if (level == numdim - 1 && (flags & U_NATIVE) != 0)
            sym->usage |= U_NATIVE;
        if (top == nullptr)
            top = sym;
        parent = sym;
    }
    return top;
}

// A negative automaton asks for a variable without states, any other for one whose first state
// list belongs to it. A function matches either way.
symbol_t* find_symbol(const symbol_t* root, const char* name, int fnumber_, int automaton) {
    NameGroup* group = group_of(root, name);
    if (group == nullptr)
        return nullptr;
    for (symbol_t* sym : *group) {
        // Skips inner dimensions, which share the array's name, and symbols private to another
        // file.
        if (sym->parent != nullptr || (sym->file_scope != -1 && sym->file_scope != fnumber_))
            continue;
        if (sym->kind == K_FUNCTN)
            return sym;
        if (automaton < 0) {
            if (sym->states == nullptr)
                return sym;
        } else if (sym->states != nullptr && sym->states->next != nullptr &&
                   state_getfsa(sym->states->next->list) == automaton) {
            return sym;
        }
    }
    return nullptr;
}

// With a positive filter and a current state list, a variable bound to one of those states wins
// over the stateless one; without such a match the search falls back to the plain look-up below.
symbol_t* findglb(const char* name, int filter) {
    if (filter > 0 && sc_curstates > 0) {
        symbol_t* sym = find_symbol(&glbtab, name, fcurrent, state_getfsa(sc_curstates));
        if (sym != nullptr) {
            if (sym->kind == K_FUNCTN)
                return sym;
            // The automaton matched already, but the variable must also share a state with the
            // current list.
            if (sym->states != nullptr && sym->states->next != nullptr &&
                state_conflict_id(sc_curstates, sym->states->next->list))
                return sym;
        }
    }
    NameGroup* group = group_of(&glbtab, name);
    if (group == nullptr)
        return nullptr;
    for (symbol_t* sym : *group) {
        if (sym->parent == nullptr && (sym->file_scope == -1 || sym->file_scope == fcurrent) &&
            (sym->kind == K_FUNCTN || sym->states == nullptr))
            return sym;
    }
    return nullptr;
}

// Passes over array dimensions and variables bound to states.
symbol_t* findloc(const char* name) {
    NameGroup* group = group_of(&loctab, name);
    if (group == nullptr)
        return nullptr;
    for (symbol_t* sym : *group) {
        if (sym->parent == nullptr && sym->file_scope == -1 && (sym->kind == K_FUNCTN || sym->states == nullptr))
            return sym;
    }
    return nullptr;
}

symbol_t* findconst(const char* name) {
    const std::uint64_t h = NameTable::hash(name);
    if (NameGroup* group = g_localByName.find(name, h); group != nullptr) {
        for (symbol_t* sym : *group) {
            if (sym->parent != nullptr || sym->file_scope != -1 || sym->states != nullptr)
                continue;
            if (sym->kind == K_CONSTEXPR)
                return sym;
            break;   // a local of another kind ends the local search
        }
    }
    NameGroup* group = g_globalByName.find(name, h);
    if (group == nullptr)
        return nullptr;
    // The first visible global decides: if it is not a constant the answer is null, and later
    // symbols of the name are not tried.
    for (symbol_t* sym : *group) {
        if (sym->parent == nullptr && (sym->file_scope == -1 || sym->file_scope == fcurrent) &&
            (sym->kind == K_FUNCTN || sym->states == nullptr))
            return sym->kind == K_CONSTEXPR ? sym : nullptr;
    }
    return nullptr;
}

// Gives one direct dependant, such as the next dimension of an array, or null. Dependants carry
// the parent's name, so that name's groups are enough.
symbol_t* finddepend(const symbol_t* parent) {
    for (const symbol_t* root : {&loctab, &glbtab}) {
        if (NameGroup* group = group_of(root, parent->name); group != nullptr)
            for (symbol_t* sym : *group)
                if (sym->parent == parent)
                    return sym;
    }
    return nullptr;
}

// Unlike findglb it ignores file scope, so it also finds a function private to another file.
symbol_t* find_global_function(const char* name) {
    if (NameGroup* group = group_of(&glbtab, name); group != nullptr)
        for (symbol_t* sym : *group)
            if (sym->kind == K_FUNCTN && sym->parent == nullptr)
                return sym;
    return nullptr;
}

void markusage(symbol_t* sym, int usage) {
    sym->usage |= static_cast<std::uint16_t>(usage);
    // For variables and arrays info keeps the line of the last write, where testsymbols reports a
    // value that is never read.
    if ((usage & U_WRITTEN) != 0 && (sym->kind == K_VARIABLE || sym->kind == K_ARRAY))
        sym->info = pc_curline;
    // Uses outside a function have no referrer to record.
    if ((usage & (U_READ | U_WRITTEN)) != 0 && sym->scope == S_GLOBAL && curfunc != nullptr)
        refer_symbol(sym, curfunc);
}

// Records bywhom once among the users of entry; null slots are free places that get reused.
bool refer_symbol(symbol_t* entry, symbol_t* bywhom) {
    // Every reference of a global asks here, so a function with many callers has a long list:
    // up to the first free slot, then past it with the plain search alone. A function using the
    // same global again (the usual case) is the one remembered last.
    if (entry->last_referrer == bywhom && bywhom != nullptr)
        return true;
    symbol_t** const list = entry->referrers;
    symbol_t** const end = list + entry->referrer_count;
    symbol_t** at = list;
    while (at != end && *at != bywhom && *at != nullptr)
        ++at;
    if (at != end && *at == bywhom) {
        entry->last_referrer = bywhom;
        return true;
    }
    int freeslot = -1;
    if (at != end) {
        freeslot = static_cast<int>(at - list);
        // A free slot can come before the existing entry, so the rest must be searched before the
        // slot is filled, or the function would be listed twice.
        if (std::find(at + 1, end, bywhom) != end) {
            entry->last_referrer = bywhom;
            return true;
        }
    }
    if (freeslot < 0) {
        // Doubling keeps repeated growth cheap: a full list of 2 becomes 4, the new referrer goes
        // to index 2, and index 3 stays null.
        int count = entry->referrer_count * 2;
        auto* grown = new (std::nothrow) symbol_t*[count];
        if (grown == nullptr)
            error(103);   // a lost referrer would let its function be dropped as unused
        for (int i = 0; i < count; ++i)
            grown[i] = i < entry->referrer_count ? entry->referrers[i] : nullptr;
        freeslot = entry->referrer_count;
        delete[] entry->referrers;
        entry->referrers = grown;
        entry->referrer_count = count;
    }
    entry->referrers[freeslot] = bywhom;
    entry->last_referrer = bywhom;
    return true;
}

// Frees what the argument owns, not the record itself, and nulls the pointers so that the record
// can be reused.
void free_arginfo(arginfo_t& arg) {
    delete[] arg.tags;
    arg.tags = nullptr;
    delete[] arg.defarray;
    arg.defarray = nullptr;
    std::free(arg.defsymname);
    arg.defsymname = nullptr;
    for (constval_t*& names : arg.dimnames) delete_fieldlist(names);
}

// The symbol must be unlinked first, since this does not touch the lists or the index. Null is
// accepted.
void free_symbol(symbol_t* sym) {
    if (sym == nullptr)
        return;
    if (sym->kind == K_VARIABLE || sym->kind == K_ARRAY || sym->kind == K_REFARRAY) {
        free_statelist(sym->states);
        delete_fieldlist(sym->dim_names);
    } else if (sym->kind == K_FUNCTN) {
        free_arglist(symbol_args(sym));
        free_statelist(sym->states);
    }
    delete[] sym->referrers;
    std::free(sym->doc);
    delete sym;
}

void delete_symbol(symbol_t* root, symbol_t* sym) {
    unlink_symbol(root, sym);
    free_symbol(sym);
}

// Removes or resets the symbols at the front whose block_level is at least `level`, and stops at
// the first lower one. What survives is prepared for another pass over the source.
void delete_symbols(symbol_t* root, int level, int delete_labels, int delete_functions) {
    symbol_t* prev = root;
    while (prev->next != nullptr && prev->next->block_level >= level) {
        symbol_t* sym = prev->next;
        // Already handled before a restart. A second round would find U_DEFINED cleared and
        // wrongly mark a defined function as missing.
        if ((sym->usage & U_TEMPMARK) != 0) {
            prev = sym;
            continue;
        }
        bool remove = false;
        switch (sym->kind) {
        case K_LABEL:
            remove = delete_labels != 0;
            break;
        case K_VARIABLE:
        case K_ARRAY:
            remove = delete_functions != 0;
            break;
        case K_REFERENCE:
            remove = true;
            break;
        case K_REFARRAY:
            // A reference array with a function among its parents stays for as long as functions
            // do.
            remove = !has_function_parent(sym) || delete_functions != 0;
            break;
        case K_CONSTEXPR:
            remove = delete_functions != 0 || (sym->usage & U_DECLARED) == 0;
            break;
        case K_FUNCTN:
            remove = delete_functions != 0 || (sym->usage & U_NATIVE) != 0;
            break;
        default:
            break;
        }
        if (remove) {
            unlink_symbol(root, sym, prev);
            bool restart = remove_dependants(sym);
            free_symbol(sym);
            // The dependants just freed may include prev, so the walk starts again from the root;
            // the marks let it skip the survivors.
            if (restart)
                prev = root;
            continue;
        }
        if (sym->kind == K_FUNCTN) {
            // U_MISSING records whether this pass saw a definition, so it must be set before
            // U_DEFINED is cleared for the next one.
            if ((sym->usage & U_DEFINED) == 0)
                sym->usage |= U_MISSING;
            else
                sym->usage &= static_cast<std::uint16_t>(~U_MISSING);
            sym->usage &= static_cast<std::uint16_t>(~U_DEFINED);
            if (!starts_like_name(sym->name))
                sym->usage &= static_cast<std::uint16_t>(~U_DECLARED);
        } else if (sym->kind == K_VARIABLE || sym->kind == K_ARRAY) {
            sym->usage &= static_cast<std::uint16_t>(~U_DEFINED);
        }
        // The state entries survive with their lists, but their addresses belong to the finished
        // pass.
        if (sym->states != nullptr)
            for (statelist_t* entry = sym->states->next; entry != nullptr; entry = entry->next)
                entry->address = 0;
        sym->usage |= U_TEMPMARK;
        prev = sym;
    }
    // Covers the whole list, so that the next call starts without marks.
    for (symbol_t* sym = root->next; sym != nullptr; sym = sym->next)
        sym->usage &= static_cast<std::uint16_t>(~U_TEMPMARK);
}

// Reports unused symbols from the front of the list down to the given block level and passes the
// used ones to insert_dbgsymbol. Returns 1 when it saw a public or start function.
int testsymbols(symbol_t* root, int level, int testlabs, int testconst) {
    char display[2 * sNAMEMAX + 16];
    int entry = 0;
    for (symbol_t* sym = root->next; sym != nullptr && sym->block_level >= level; sym = sym->next) {
        switch (sym->kind) {
        case K_FUNCTN:
            // Of these five bits just U_DEFINED is set: the function has a body but is not read,
            // public, native or stock.
            if ((sym->usage & (U_DEFINED | U_READ | U_PUBLIC | U_NATIVE | U_STOCK)) == U_DEFINED) {
                funcdisplayname(display, sym->name);
                if (display[0] != '\0') {
                    // Puts the message at the symbol's own file and line instead of the current
                    // position.
                    errorset(5, sym->file);
                    errorset(4, sym->line);
                    error(203, display);
                }
            }
            if ((sym->usage & U_PUBLIC) != 0 || (sym->flags & SF_STARTFUNC) != 0)
                entry = 1;
            if (((sym->usage & U_READ) != 0 && (sym->usage & U_NATIVE) == 0) ||
                (sym->usage & (U_DEFINED | U_PUBLIC | U_NATIVE)) == (U_DEFINED | U_PUBLIC))
                insert_dbgsymbol(sym);
            break;
        case K_LABEL:
            if (testlabs) {
                // A label that was used without being defined is an error with a suggestion; one
                // defined but not used gets the unused warning.
                if ((sym->usage & U_DEFINED) == 0) {
                    error_suggest(19, sym->name, K_LABEL);
                } else if ((sym->usage & U_READ) == 0) {
                    errorset(5, sym->file);
                    errorset(4, sym->line);
                    error(203, sym->name);
                }
            }
            break;
        case K_CONSTEXPR:
            if (testconst && (sym->usage & U_READ) == 0) {
                errorset(5, sym->file);
                errorset(4, sym->line);
                error(203, sym->name);
            }
            break;
        default:
            // Inner dimensions are left out, so an array is reported once, through its outermost
            // symbol.
            if (sym->parent != nullptr)
                break;
            // Neither read nor written gives 203 at the declaration; written but not read gives
            // 204 at the last write, which markusage kept in info.
            if ((sym->usage & (U_READ | U_WRITTEN | U_STOCK)) == 0) {
                errorset(5, sym->file);
                errorset(4, sym->line);
                error(203, sym->name);
            } else if ((sym->kind == K_VARIABLE || sym->kind == K_ARRAY) &&
                       (sym->usage & (U_READ | U_PUBLIC | U_STOCK)) == 0) {
                errorset(5, sym->file);
                errorset(4, static_cast<int>(sym->info));
                error(204, sym->name);
            }
            if ((sym->usage & (U_READ | U_WRITTEN)) != 0)
                insert_dbgsymbol(sym);
            break;
        }
    }
    errorset(3, 0);
    errorset(0, 0);
    return entry;
}

// Finds the global function of this name or creates it, and updates its tag and address while it
// has no definition. A symbol of another kind gives error 21 and null.
symbol_t* fetchfunc(const char* name, int tag) {
    symbol_t* sym = findglb(name, 0);
    if (sym != nullptr) {
        if (sym->kind != K_FUNCTN) {
            error(21, name);
            return nullptr;
        }
        if ((sym->usage & U_NATIVE) != 0)
            error(21, name);
        if ((sym->usage & U_DECLARED) != 0 && sym->tag != tag)
            error(25);
        if ((sym->usage & U_DEFINED) == 0) {
            // A function with states keeps an address in each state entry, so the common one is
            // left alone.
            if (sym->states == nullptr)
                sym->address = code_idx;
            sym->tag = tag;
        }
    } else {
        sym = addsym(name, code_idx, K_FUNCTN, S_GLOBAL, tag, 0);
        if (sym == nullptr)
            return nullptr;
        // The single zeroed entry is the kind 0 terminator that free_arglist looks for.
        auto* args = new (std::nothrow) arginfo_t[1]{};
        if (args == nullptr) {
            error(103);
            return nullptr;
        }
        // The same field holds a size for arrays; for functions it carries the argument pointer as
        // an integer.
        sym->dim_or_args = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(args));
        sym->info = 1;
    }
    // The pending text is used up by one function: in status 2 it becomes the symbol's doc, which
    // free_symbol releases, otherwise it is freed here. Clearing the pointer keeps it off the next
    // function.
    if (pc_deprecate != nullptr) {
        sym->flags |= SF_DEPRECATED;
        if (sc_status == 2) {
            std::free(sym->doc);
            sym->doc = pc_deprecate;
        } else {
            std::free(pc_deprecate);
        }
        pc_deprecate = nullptr;
    }
    if (std::strcmp(name, "main") == 0 || std::strcmp(name, "@start") == 0)
        sym->flags |= SF_STARTFUNC;
    return sym;
}

// Each table is cleared before the map whose keys it points to. The symbols are neither freed nor
// unlinked, so look-ups by name miss any that are still in the lists.
void symbols_reset_index() {
    g_globalByName.clear();
    g_globalIndex.clear();
    g_localByName.clear();
    g_localIndex.clear();
}
