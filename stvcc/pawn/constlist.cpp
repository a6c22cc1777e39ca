// Named-value lists (tags, libraries, native indexes, automata, states, field names) and tags.
#include "stvcc/pawn/sc.h"

#include <cctype>
#include <cstring>
#include <new>

constval_t tagname_tab = {};
constval_t libname_tab = {};
constval_t ntvindex_tab = {};
constval_t sc_automaton_tab = {};
constval_t sc_state_tab = {};

constval_t* append_constval(constval_t* table, const char* name, cell val, int index) {
    auto* entry = new (std::nothrow) constval_t{};
    if (entry == nullptr) {
        error(103);
        return nullptr;
    }
    std::strncpy(entry->name, name, sNAMEMAX);
    entry->name[sNAMEMAX] = '\0';
    entry->value = val;
    entry->index = index;
    constval_t* tail = table;
    while (tail->next != nullptr)
        tail = tail->next;
    tail->next = entry;
    return entry;
}

constval_t* find_constval(constval_t* table, const char* name, int index) {
    for (constval_t* entry = table->next; entry != nullptr; entry = entry->next) {
        if (std::strcmp(name, entry->name) == 0 && (index < 0 || entry->index == index))
            return entry;
    }
    return nullptr;
}

int compare_consttable(const constval_t* table1, const constval_t* table2) {
    if (table1 == nullptr && table2 == nullptr)
        return 1;
    if (table1 == nullptr || table2 == nullptr)
        return 0;
    const constval_t* a = table1->next;
    const constval_t* b = table2->next;
    while (a != nullptr && b != nullptr) {
        if (a->index != b->index || a->value != b->value || std::strcmp(a->name, b->name) != 0)
            return 0;
        a = a->next;
        b = b->next;
    }
    return 1;
}

void delete_consttable(constval_t* table) {
    if (table == nullptr)
        return;
    constval_t* entry = table->next;
    while (entry != nullptr) {
        constval_t* next = entry->next;
        delete entry;
        entry = next;
    }
    *table = constval_t{};
}

void delete_fieldlist(constval_t*& list) {
    if (list == nullptr)
        return;
    delete_consttable(list);
    delete list;
    list = nullptr;
}

int pc_addtag(const char* name) {
    if (name == nullptr) {
        cell val = 0;
        char* str = nullptr;
        if (lex(&val, &str) != TK_LABEL) {
            lexpush();
            return 0;
        }
        name = str;
    }
    std::uint32_t largest = 0;
    for (constval_t* entry = tagname_tab.next; entry != nullptr; entry = entry->next) {
        if (std::strcmp(name, entry->name) == 0)
            return static_cast<int>(static_cast<std::uint32_t>(entry->value) & ~TAG_EXPORTED);
        std::uint32_t number = static_cast<std::uint32_t>(entry->value) & TAG_NUMBERMASK;
        if (number > largest)
            largest = number;
    }
    std::uint32_t tag = largest + 1;
    if (std::isupper(static_cast<unsigned char>(name[0])))
        tag |= TAG_FIXED;
    append_constval(&tagname_tab, name, static_cast<cell>(tag), 0);
    return static_cast<int>(tag);
}

void exporttag(int tag) {
    if (tag <= 0)
        return;
    for (constval_t* entry = tagname_tab.next; entry != nullptr; entry = entry->next) {
        if ((static_cast<std::uint32_t>(entry->value) & ~TAG_EXPORTED) == static_cast<std::uint32_t>(tag)) {
            entry->value = static_cast<cell>(static_cast<std::uint32_t>(entry->value) | TAG_EXPORTED);
            return;
        }
    }
}
