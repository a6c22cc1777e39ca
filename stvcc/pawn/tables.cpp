// Auxiliary tables of the core: file names, include paths, undefined names, documentation,
// the automatic expression list, debug strings, aliases, macros, heap releases, literal arrays.
#include "stvcc/pawn/inputpaths.h"
#include "stvcc/pawn/sc.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

// Holds the compiler's working tables as singly linked lists, each hanging off a static root node
// that carries no data itself, so an empty table is a root with a null next. String lists share
// the append, prepend, lookup and delete helpers, while pair lists stay sorted by their first
// string. Three side structures speed up access: known_tails, inputfile_keys and substindex. They
// point into the lists, so code that unlinks or frees entries must update them too.
stringlist_t sourcefiles = {};
stringlist_t inputfiles = {};
stringlist_t includepaths = {};
stringlist_t undefsymbols = {};
stringlist_t docstrings = {};
stringlist_t autolist = {};
stringlist_t dbgstrings = {};
// Sorted by name, which lets lookup_alias stop early.
stringpair_t alias_tab = {};
stringpair_t substpair = {};
// For each initial character from '@' to 'z', the first pair in substpair whose pattern starts
// with it, or null. The pairs belong to substpair.
stringpair_t* substindex[sSUBSTINDEX] = {};
// A queue: push_heaplist adds at the end and popfront_heaplist takes from the front.
heaplist_t heaplist = {};
litarray_t litarray_list = {};

// The copy comes from malloc, so its owner must release it with free; null means the allocation
// failed.
char* duplicatestring(const char* text) {
    std::size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(length));
    if (copy != nullptr)
        std::memcpy(copy, text, length);
    return copy;
}

namespace {

// Returns an unlinked entry that owns a copy of the text. On failure it reports error 103 and
// releases whichever half was allocated, which works because delete and free both accept null.
stringlist_t* new_entry(const char* text) {
    auto* entry = new (std::nothrow) stringlist_t{};
    char* copy = duplicatestring(text);
    if (entry == nullptr || copy == nullptr) {
        delete entry;
        std::free(copy);
        error(103);
        return nullptr;
    }
    entry->line = copy;
    return entry;
}

// The tails of the lists appended to: files and debug strings grow by one entry per
// include, and a deep include chain must not walk them every time. Whatever unlinks
// entries forgets the list's tail.
struct known_tail {
    // Null marks a free slot, which is why tail_slot(nullptr) finds room for a new list.
    const stringlist_t* root;
    stringlist_t* tail;
};
// Six lists are appended to, so eight slots give each one its own.
known_tail known_tails[8] = {};

known_tail* tail_slot(const stringlist_t* root) {
    for (auto& slot : known_tails)
        if (slot.root == root)
            return &slot;
    return nullptr;
}

// The next append then walks from the root again and records the new tail.
void forget_tail(const stringlist_t* root) {
    if (known_tail* slot = tail_slot(root))
        *slot = {};
}

// Starts at the remembered tail if there is one, otherwise at the root. The entry is linked before
// the slot is updated, so a slot refers to a node that is already in its list.
stringlist_t* append_string(stringlist_t* root, const char* text) {
    stringlist_t* entry = new_entry(text);
    if (entry == nullptr)
        return nullptr;
    known_tail* slot = tail_slot(root);
    stringlist_t* tail = slot != nullptr ? slot->tail : root;
    while (tail->next != nullptr)
        tail = tail->next;
    tail->next = entry;
    if (slot == nullptr)
        slot = tail_slot(nullptr);
    // With no slot free the append has still succeeded; the list is merely walked from its root
    // next time.
    if (slot != nullptr)
        *slot = {root, entry};
    return entry;
}

// Needs no change to known_tails: a list with a slot has at least one entry, and its last entry
// stays last.
stringlist_t* prepend_string(stringlist_t* root, const char* text) {
    stringlist_t* entry = new_entry(text);
    if (entry == nullptr)
        return nullptr;
    entry->next = root->next;
    root->next = entry;
    return entry;
}

// Counts from zero and walks the list, so the cost grows with the index. A negative index or one
// past the end gives null.
const char* get_string(const stringlist_t* root, int index) {
    if (index < 0)
        return nullptr;
    for (const stringlist_t* entry = root->next; entry != nullptr; entry = entry->next, --index)
        if (index == 0)
            return entry->line;
    return nullptr;
}

// The strings come from malloc and the node from new, so they need different releases.
void free_pair(stringpair_t* pair) {
    std::free(pair->first);
    std::free(pair->second);
    delete pair;
}

void delete_pairs(stringpair_t* root) {
    stringpair_t* pair = root->next;
    while (pair != nullptr) {
        // The successor must be read before the pair is freed.
        stringpair_t* next = pair->next;
        free_pair(pair);
        pair = next;
    }
    root->next = nullptr;
}

// Maps '@' to 0, 'A' to 1, 'a' to 33 and 'z' to 58; other first characters, digits among them,
// give -1 and have no index slot. The unsigned cast keeps characters above 127 from turning
// negative.
int subst_slot(const char* name) {
    int c = static_cast<unsigned char>(name[0]);
    return c >= '@' && c <= 'z' ? c - '@' : -1;
}

// Because substpair is sorted, the first match is also the start of an unbroken run of patterns
// with that initial character. The slot becomes null when no such pattern is left.
void recompute_substindex(int slot) {
    if (slot < 0)
        return;
    substindex[slot] = nullptr;
    for (stringpair_t* pair = substpair.next; pair != nullptr; pair = pair->next) {
        if (subst_slot(pair->first) == slot) {
            substindex[slot] = pair;
            return;
        }
    }
}

}  // namespace

void delete_stringtable(stringlist_t* root) {
    // The remembered tail is about to be freed, and a later append would otherwise write through
    // it.
    forget_tail(root);
    stringlist_t* entry = root->next;
    while (entry != nullptr) {
        stringlist_t* next = entry->next;
        std::free(entry->line);
        delete entry;
        entry = next;
    }
    root->next = nullptr;
}

stringlist_t* insert_sourcefile(const char* name) { return append_string(&sourcefiles, name); }
const char* get_sourcefile(int index) { return get_string(&sourcefiles, index); }
void delete_sourcefiletable(void) { delete_stringtable(&sourcefiles); }

namespace {

// Normalised path of the input files -> the first file opened under it, so that an
// include is matched against every file of a deep include chain at once.
std::unordered_map<std::string, const char*> inputfile_keys;

}  // namespace

stringlist_t* insert_inputfile(const char* name) {
    stringlist_t* entry = append_string(&inputfiles, name);
    std::string key;
    // emplace leaves an existing key alone, so the first file opened under a path stays the one
    // reported. The map borrows the string owned by the list entry.
    if (entry != nullptr && path_key(entry->line, key)) inputfile_keys.emplace(std::move(key), entry->line);
    return entry;
}
const char* get_inputfile(int index) { return get_string(&inputfiles, index); }
void delete_inputfiletable(void) {
    // The map values point at strings that the next call frees, so both tables are emptied
    // together.
    inputfile_keys.clear();
    delete_stringtable(&inputfiles);
}

// Returns the name as first inserted, which may be spelled differently from the argument. Null
// means that the path yields no key or that no input file has it.
const char* find_inputfile_samepath(const char* path) {
    std::string key;
    if (!path_key(path, key)) return nullptr;
    auto found = inputfile_keys.find(key);
    return found == inputfile_keys.end() ? nullptr : found->second;
}

// Compares the exact spelling, unlike find_inputfile_samepath. The result is an index for
// get_inputfile, or -1.
int find_inputfile(const char* name) {
    int index = 0;
    for (const stringlist_t* entry = inputfiles.next; entry != nullptr; entry = entry->next, ++index)
        if (std::strcmp(entry->line, name) == 0)
            return index;
    return -1;
}

stringlist_t* insert_path(const char* path) { return append_string(&includepaths, path); }
const char* get_path(int index) { return get_string(&includepaths, index); }
void delete_pathtable(void) { delete_stringtable(&includepaths); }

stringlist_t* insert_undefsymbol(const char* name, int lineno) {
    char text[47];
    std::snprintf(text, sizeof text, "%x %s", static_cast<unsigned>(lineno), name);
    for (stringlist_t* entry = undefsymbols.next; entry != nullptr; entry = entry->next)
        if (std::strcmp(entry->line, text) == 0)
            return entry;
    return prepend_string(&undefsymbols, text);
}

const char* get_undefsymbol(int index, int* lineno) {
    const char* text = get_string(&undefsymbols, index);
    if (text == nullptr)
        return nullptr;
    // strtol stops at the blank, so "1a foo" yields 26 here and "foo" below. The returned name
    // points into the stored entry and lasts as long as it does.
    if (lineno != nullptr)
        *lineno = static_cast<int>(std::strtol(text, nullptr, 16));
    const char* blank = std::strchr(text, ' ');
    return blank != nullptr ? blank + 1 : text;
}

void delete_undefsymboltable(void) { delete_stringtable(&undefsymbols); }

stringlist_t* insert_docstring(const char* text, int append) {
    return append ? append_string(&docstrings, text) : prepend_string(&docstrings, text);
}

const char* get_docstring(int index) { return get_string(&docstrings, index); }

void delete_docstring(int index) {
    if (index < 0)
        return;
    // Starting at the root makes removal of index 0 an ordinary unlink. The loop stops at the
    // predecessor, or at the last entry when the index is too large, and then nothing is removed.
    stringlist_t* prev = &docstrings;
    while (prev->next != nullptr && index > 0) {
        prev = prev->next;
        --index;
    }
    stringlist_t* entry = prev->next;
    if (entry == nullptr)
        return;
    // The entry removed may be the remembered tail.
    forget_tail(&docstrings);
    prev->next = entry->next;
    std::free(entry->line);
    delete entry;
}

void delete_docstringtable(void) { delete_stringtable(&docstrings); }

stringlist_t* insert_autolist(const char* text) { return append_string(&autolist, text); }
const char* get_autolist(int index) { return get_string(&autolist, index); }
void delete_autolisttable(void) { delete_stringtable(&autolist); }

stringlist_t* insert_dbgfile(const char* filename) {
    // File records are kept in every status except 1, whereas line and symbol records need status
    // 2.
    if ((sc_debug & 2) == 0 || sc_status == 1)
        return nullptr;
    // The folder is cut off only at a path boundary: with folder "/src", "/src/a.p" becomes "a.p"
    // while "/srcx/a.p" stays whole.
    if (const std::string& folder = pc_debugfolder;
        !folder.empty() && std::strncmp(filename, folder.c_str(), folder.size()) == 0 && filename[folder.size()] == '/')
        filename += folder.size() + 1;
    char text[296];
    std::snprintf(text, sizeof text, "F:%llx %s", static_cast<unsigned long long>(code_idx), filename);
    return append_string(&dbgstrings, text);
}

stringlist_t* insert_dbgline(int linenr) {
    if ((sc_debug & 2) == 0 || sc_status != 2)
        return nullptr;
    if (linenr > 0)
        --linenr;
    char text[64];
    std::snprintf(text, sizeof text, "L:%llx %x", static_cast<unsigned long long>(code_idx),
                  static_cast<unsigned>(linenr));
    return append_string(&dbgstrings, text);
}

stringlist_t* insert_dbgsymbol(const symbol_t* sym) {
    if ((sc_debug & 2) == 0 || sc_status != 2)
        return nullptr;
    char display[2 * sNAMEMAX + 16];
    funcdisplayname(display, sym->name);
    char text[190];
    // A function's code range runs from its address to code_end, so the address appears twice. For
    // other symbols the range runs from code_end to the current code_idx.
    if (sym->kind == K_FUNCTN) {
        std::snprintf(text, sizeof text, "S:%llx %x:%s %llx %llx %x %x", static_cast<unsigned long long>(sym->address),
                      static_cast<unsigned>(sym->tag), display, static_cast<unsigned long long>(sym->address),
                      static_cast<unsigned long long>(sym->code_end), K_FUNCTN, static_cast<unsigned>(sym->scope));
    } else {
        std::snprintf(text, sizeof text, "S:%llx %x:%s %llx %llx %x %x", static_cast<unsigned long long>(sym->address),
                      static_cast<unsigned>(sym->tag), display, static_cast<unsigned long long>(sym->code_end),
                      static_cast<unsigned long long>(code_idx), static_cast<unsigned>(sym->kind),
                      static_cast<unsigned>(sym->scope));
        if (sym->kind == K_ARRAY || sym->kind == K_REFARRAY) {
            std::size_t used = std::strlen(text);
            std::snprintf(text + used, sizeof text - used, " [ ");
            // Follows the dependent symbols, one per dimension, so sizes 2 and 3 add " [ 2 3 ]".
            for (const symbol_t* dim = sym; dim != nullptr; dim = finddepend(dim)) {
                // Measuring the text again before each write keeps the remaining size correct even
                // after a piece was cut short.
                used = std::strlen(text);
                std::snprintf(text + used, sizeof text - used, "%llx ",
                              static_cast<unsigned long long>(dim->dim_or_args));
            }
            used = std::strlen(text);
            std::snprintf(text + used, sizeof text - used, "]");
        }
    }
    return append_string(&dbgstrings, text);
}

const char* get_dbgstring(int index) { return get_string(&dbgstrings, index); }
void delete_dbgstringtable(void) { delete_stringtable(&dbgstrings); }

// Copies both strings and links the pair in strcmp order. Errors are left to the callers to
// report.
stringpair_t* insert_stringpair(stringpair_t* root, const char* first, const char* second, int matchlength) {
    auto* pair = new (std::nothrow) stringpair_t{};
    char* a = duplicatestring(first);
    char* b = duplicatestring(second);
    if (pair == nullptr || a == nullptr || b == nullptr) {
        delete pair;
        std::free(a);
        std::free(b);
        return nullptr;
    }
    pair->first = a;
    pair->second = b;
    pair->matchlength = matchlength;
    stringpair_t* prev = root;
    // Stops at an equal string too, so a newer pair lands before an older one of the same name and
    // is found first.
    while (prev->next != nullptr && std::strcmp(prev->next->first, first) < 0)
        prev = prev->next;
    pair->next = prev->next;
    prev->next = pair;
    return pair;
}

stringpair_t* insert_alias(const char* name, const char* alias) {
    stringpair_t* pair = insert_stringpair(&alias_tab, name, alias, static_cast<int>(std::strlen(name)));
    if (pair == nullptr)
        error(103);
    return pair;
}

bool lookup_alias(char* target, const char* name) {
    const int length = static_cast<int>(std::strlen(name));
    // The sort order ends the search at the first name greater than the one wanted. target is
    // written only on a match and must have room for the whole alias.
    for (stringpair_t* pair = alias_tab.next; pair != nullptr && std::strcmp(pair->first, name) <= 0;
         pair = pair->next) {
        if (pair->first[0] == name[0] && pair->matchlength == length && std::strcmp(pair->first, name) == 0) {
            std::strcpy(target, pair->second);
            return true;
        }
    }
    return false;
}

void delete_aliastable(void) { delete_pairs(&alias_tab); }

stringpair_t* insert_subst(const char* pattern, const char* substitution, int prefixlen) {
    stringpair_t* pair = insert_stringpair(&substpair, pattern, substitution, prefixlen);
    if (pair == nullptr) {
        error(103);
        return nullptr;
    }
    // The new pair may sort ahead of the one the slot holds: with "ax" indexed, adding "ab" must
    // move the slot to "ab".
    recompute_substindex(subst_slot(pattern));
    return pair;
}

namespace {

// The pair preceding the macro of that name part, or null when there is none.
stringpair_t* find_subst_prev(const char* name, int length) {
    int slot = subst_slot(name);
    if (slot < 0 || substindex[slot] == nullptr)
        return nullptr;
    // The index gives the pair itself, but unlinking needs its predecessor, so the list is walked
    // up to that point. The walk ends because an indexed pair is always in the list.
    stringpair_t* prev = &substpair;
    while (prev->next != substindex[slot])
        prev = prev->next;
    for (; prev->next != nullptr; prev = prev->next) {
        const stringpair_t* pair = prev->next;
        if (pair->first[0] != name[0])
            return nullptr;   // past every pattern with this first character
        // Only the name part counts: a pattern "max(%1)" stored with length 3 is found as "max",
        // while pairs with another name length are skipped.
        if (pair->matchlength == length) {
            int cmp = std::strncmp(pair->first, name, static_cast<std::size_t>(length));
            if (cmp == 0)
                return prev;
            // Patterns are sorted, so a later one with this name length cannot match either.
            if (cmp > 0)
                return nullptr;
        }
    }
    return nullptr;
}

}  // namespace

stringpair_t* find_subst(const char* name, int length) {
    stringpair_t* prev = find_subst_prev(name, length);
    return prev != nullptr ? prev->next : nullptr;
}

bool delete_subst(const char* name, int length) {
    stringpair_t* prev = find_subst_prev(name, length);
    if (prev == nullptr)
        return false;
    stringpair_t* pair = prev->next;
    // The slot must be worked out while the pattern still exists; the index is rebuilt afterwards
    // because it may have pointed at the freed pair.
    int slot = subst_slot(pair->first);
    prev->next = pair->next;
    free_pair(pair);
    recompute_substindex(slot);
    return true;
}

void delete_substtable(void) {
    delete_pairs(&substpair);
    // The freed pairs must not stay reachable through the index.
    for (stringpair_t*& slot : substindex)
        slot = nullptr;
}

// Walks to the end so that entries come back in the order they were pushed. If allocation fails,
// the entry is dropped after error 103.
void push_heaplist(std::int64_t first, std::int64_t second) {
    auto* entry = new (std::nothrow) heaplist_t{nullptr, first, second};
    if (entry == nullptr) {
        error(103);
        return;
    }
    heaplist_t* tail = &heaplist;
    while (tail->next != nullptr)
        tail = tail->next;
    tail->next = entry;
}

// On an empty queue the outputs keep their previous values.
bool popfront_heaplist(std::int64_t* first, std::int64_t* second) {
    heaplist_t* entry = heaplist.next;
    if (entry == nullptr)
        return false;
    heaplist.next = entry->next;
    *first = entry->first;
    *second = entry->second;
    delete entry;
    return true;
}

void delete_heaplisttable(void) {
    while (heaplist.next != nullptr) {
        heaplist_t* entry = heaplist.next;
        heaplist.next = entry->next;
        delete entry;
    }
}

void litarray_add(std::int64_t address, std::int64_t index, std::int64_t count) {
    auto* entry = new (std::nothrow) litarray_t{};
    // A count of zero still allocates one cell, so null can only mean failure. Failure is silent:
    // the array is simply not there for litarray_find to return.
    auto* cells = new (std::nothrow) cell[count > 0 ? count : 1];
    if (entry == nullptr || cells == nullptr) {
        delete entry;
        delete[] cells;
        return;
    }
    for (std::int64_t i = 0; i < count; ++i)
        cells[i] = litq[index + i];
    // The stored address includes the queue offset: address 100 and index 4 give 104.
    entry->address = address + index;
    entry->count = count;
    entry->cells = cells;
    entry->next = litarray_list.next;
    litarray_list.next = entry;
}

// Looks for a recorded array with the same length and contents as the queued cells at index,
// newest first, and returns its address, or -1 if there is none.
std::int64_t litarray_find(std::int64_t index, std::int64_t count) {
    for (const litarray_t* entry = litarray_list.next; entry != nullptr; entry = entry->next) {
        if (entry->count != count)
            continue;
        bool same = true;
        for (std::int64_t i = 0; i < count && same; ++i)
            same = entry->cells[i] == litq[index + i];
        if (same)
            return entry->address;
    }
    return -1;
}

void litarray_deleteall(void) {
    while (litarray_list.next != nullptr) {
        litarray_t* entry = litarray_list.next;
        litarray_list.next = entry->next;
        delete[] entry->cells;
        delete entry;
    }
}
