// Automata, their states, the pool of distinct state lists and the implementation
// lists of state-specific functions and variables.
#include <cstdlib>
#include <cstring>
#include <new>

#include "stvcc/pawn/sc.h"

namespace {

// One distinct set of states; equal sets share one record and so one id.
struct statepool_t {
    // New records go in at the front, so the list runs from the newest id down to the oldest.
    statepool_t* next;
    // Heap copy owned by the record, null when count is 0. Sets are compared byte for byte, so
    // equal sets share an id when their members come in the same order.
    int* states;
    int count;
    int automaton;
    int id;
};

// Head of the pool. Ids stay valid until state_deletetable empties it.
statepool_t* statepool_tab = nullptr;

const statepool_t* find_list(int listid) {
    // Ids start at 1, so 0 and the -1 that state_conflict skips mean "no list". The callers turn
    // the null into a neutral result such as 0 or -1.
    if (listid <= 0) return nullptr;
    for (const statepool_t* rec = statepool_tab; rec != nullptr; rec = rec->next)
        if (rec->id == listid) return rec;
    return nullptr;
}

// Closest non-empty name below an edit distance of 3; the first of equally close names wins.
void closest_name(const char* name, const constval_t* table, int fsa_id, char* closestmatch) {
    int best = 3;
    for (const constval_t* item = table->next; item != nullptr; item = item->next) {
        // A negative fsa_id lets the whole table compete; otherwise an entry must belong to that
        // automaton.
        if (fsa_id >= 0 && item->index != fsa_id) continue;
        if (item->name[0] == '\0') continue;
        // The distance ignores case, so a name that differs just in case scores 0 here although
        // the strcmp of the callers rejected it.
        int distance = levenshtein_distance(name, item->name);
        if (distance < best) {
            best = distance;
            copyname(closestmatch, sNAMEMAX + 1, item->name);
        }
    }
}

}  // namespace

// Adding a known name returns the existing entry, so callers need not look it up first.
constval_t* automaton_add(const char* name) {
    int last = 0;
    for (constval_t* fsa = sc_automaton_tab.next; fsa != nullptr; fsa = fsa->next) {
        if (std::strcmp(fsa->name, name) == 0) return fsa;
        if (fsa->index > last) last = fsa->index;
    }
    // An empty table gives 1. With indexes 1 and 4 present the next is 5; the gap is not refilled.
    int number = sc_automaton_tab.next == nullptr ? 1 : last + 1;
    return append_constval(&sc_automaton_tab, name, 0, number);
}

// A caller that passes closestmatch must give room for sNAMEMAX + 1 characters. It is cleared
// first, so an empty string after a null result means that no name was close enough.
constval_t* automaton_find(const char* name, char* closestmatch) {
    if (closestmatch != nullptr) closestmatch[0] = '\0';
    for (constval_t* fsa = sc_automaton_tab.next; fsa != nullptr; fsa = fsa->next)
        if (std::strcmp(fsa->name, name) == 0) return fsa;
    if (closestmatch != nullptr) closest_name(name, &sc_automaton_tab, -1, closestmatch);
    return nullptr;
}

constval_t* automaton_findid(int id) {
    for (constval_t* fsa = sc_automaton_tab.next; fsa != nullptr; fsa = fsa->next)
        if (fsa->index == id) return fsa;
    return nullptr;
}

// In the state table index holds the automaton and value the state's number within it.
constval_t* state_add(const char* name, int fsa_id) {
    cell last = 0;
    for (constval_t* state = sc_state_tab.next; state != nullptr; state = state->next) {
        if (state->index != fsa_id) continue;
        if (std::strcmp(state->name, name) == 0) return state;
        // The highest number is taken within one automaton, so with states 1 and 2 in automaton 1
        // the first state of automaton 2 is again 1.
        if (state->value > last) last = state->value;
    }
    return append_constval(&sc_state_tab, name, last + 1, fsa_id);
}

constval_t* state_find(const char* name, int fsa_id, char* closestmatch) {
    if (closestmatch != nullptr) closestmatch[0] = '\0';
    for (constval_t* state = sc_state_tab.next; state != nullptr; state = state->next)
        if (state->index == fsa_id && std::strcmp(state->name, name) == 0) return state;
    if (closestmatch != nullptr) closest_name(name, &sc_state_tab, fsa_id, closestmatch);
    return nullptr;
}

// Both numbers are needed, because state numbers repeat from one automaton to the next.
constval_t* state_findid(int id, int fsa_id) {
    for (constval_t* state = sc_state_tab.next; state != nullptr; state = state->next)
        if (state->index == fsa_id && state->value == id) return state;
    return nullptr;
}

// Inserts in ascending order: adding 5 to {2, 9} stops at index 1, moves the 9 up and gives {2, 5,
// 9}. That fixed order lets state_addlist compare sets with memcmp. The array may move when it
// grows, so older pointers to it must not be kept.
int* state_buildlist(int** list, int* listsize, int* count, int stateid) {
    if (*count >= *listsize) {
        auto* grown = static_cast<int*>(std::realloc(*list, sizeof(int) * static_cast<std::size_t>(*listsize + 4)));
        if (grown == nullptr) error(103);
        *list = grown;
        *listsize += 4;
    }
    int at = 0;
    while (at < *count && (*list)[at] < stateid) ++at;
    // The source and target overlap by all but one element, which rules out memcpy.
    std::memmove(*list + at + 1, *list + at, sizeof(int) * static_cast<std::size_t>(*count - at));
    (*list)[at] = stateid;
    ++*count;
    return *list;
}

// Returns the id of an equal set of the same automaton, or pools a copy under a new id; the caller
// keeps its own array. A return of 0 means memory ran out.
int state_addlist(int* list, int count, int fsa_id) {
    int last = 0;
    for (const statepool_t* rec = statepool_tab; rec != nullptr; rec = rec->next) {
        // An empty set has a null states pointer, so count 0 must match without reaching memcmp.
        if (rec->automaton == fsa_id && rec->count == count &&
            (count == 0 || std::memcmp(rec->states, list, sizeof(int) * static_cast<std::size_t>(count)) == 0))
            return rec->id;
        if (rec->id > last) last = rec->id;
    }
    auto* rec = static_cast<statepool_t*>(std::calloc(1, sizeof(statepool_t)));
    if (rec == nullptr) {
        error(103);
        return 0;
    }
    if (count > 0) {
        rec->states = static_cast<int*>(std::malloc(sizeof(int) * static_cast<std::size_t>(count)));
        if (rec->states == nullptr) {
            std::free(rec);
            error(103);
            return 0;
        }
        std::memcpy(rec->states, list, sizeof(int) * static_cast<std::size_t>(count));
    }
    rec->count = count;
    rec->automaton = fsa_id;
    // The search above found no match and so has passed every record, which makes last the highest
    // id in use.
    rec->id = last + 1;
    rec->next = statepool_tab;
    statepool_tab = rec;
    return rec->id;
}

// Ids handed out before this call no longer find a record, and numbering starts at 1 again.
void state_deletetable(void) {
    while (statepool_tab != nullptr) {
        statepool_t* next = statepool_tab->next;
        std::free(statepool_tab->states);
        std::free(statepool_tab);
        statepool_tab = next;
    }
}

int state_getfsa(int listid) {
    const statepool_t* rec = find_list(listid);
    return rec != nullptr ? rec->automaton : -1;
}

int state_count(int listid) {
    const statepool_t* rec = find_list(listid);
    return rec != nullptr ? rec->count : 0;
}

int state_inlist(int listid, int state) {
    const statepool_t* rec = find_list(listid);
    if (rec == nullptr) return 0;
    for (int i = 0; i < rec->count; ++i)
        if (rec->states[i] == state) return 1;
    return 0;
}

// An unknown list or an index out of range gives 0, which state_add does not assign to a state.
int state_listitem(int listid, int index) {
    const statepool_t* rec = find_list(listid);
    return rec != nullptr && index >= 0 && index < rec->count ? rec->states[index] : 0;
}

// Compares state numbers alone: state 2 of one automaton matches state 2 of another. An unknown id
// on either side gives 0.
int state_conflict_id(int listid1, int listid2) {
    const statepool_t* a = find_list(listid1);
    const statepool_t* b = find_list(listid2);
    if (a == nullptr || b == nullptr) return 0;
    for (int i = 0; i < a->count; ++i)
        for (int j = 0; j < b->count; ++j)
            if (a->states[i] == b->states[j]) return 1;
    return 0;
}

void state_conflict(symbol_t* root) {
    for (symbol_t* sym = root->next; sym != nullptr; sym = sym->next) {
        if (sym->kind != K_FUNCTN || sym->parent != nullptr || sym->states == nullptr) continue;
        bool isentry = std::strcmp(sym->name, "entry") == 0;
        for (statelist_t* one = sym->states->next; one != nullptr; one = one->next) {
            if (one->list == -1) continue;
            // Starting after `one` checks each pair a single time.
            for (statelist_t* other = one->next; other != nullptr; other = other->next) {
                if (other->list == -1) continue;
                // Functions named "entry" may span several automata, but the overlap check below
                // still applies to them.
                if (state_getfsa(one->list) != state_getfsa(other->list) && !isentry) error(83, sym->name);
                if (state_conflict_id(one->list, other->list)) error(84, sym->name);
            }
        }
    }
}

// The root is a plain head record; real entries begin at root->next. Appending at the tail keeps
// the first entry first, which matters because find_symbol and findglb judge a variable by that
// entry.
statelist_t* append_statelist(statelist_t* root, int list, int overlay, cell address) {
    auto* entry = new (std::nothrow) statelist_t{};
    if (entry == nullptr) error(103);
    entry->list = list;
    entry->overlay = overlay;
    entry->address = address;
    entry->end = 0;
    statelist_t* tail = root;
    while (tail->next != nullptr) tail = tail->next;
    tail->next = entry;
    return entry;
}

// Frees the entries but leaves the root to its owner, ready for new ones.
void delete_statelisttable(statelist_t* root) {
    statelist_t* entry = root->next;
    while (entry != nullptr) {
        statelist_t* next = entry->next;
        delete entry;
        entry = next;
    }
    root->next = nullptr;
}
