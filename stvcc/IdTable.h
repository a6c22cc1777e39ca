// IdTable: numbers for names looked up by hash in one flat array, and the name sets built on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "stvcc/TextHash.h"

namespace stvcc {

// Numbers for names and ids, looked up by hash: open addressing over one flat array, so that a
// look-up in a chain of a hundred thousand nodes or a table of thousands of symbols costs a cache
// miss or two instead of a walk through separately allocated hash nodes. The texts themselves stay
// where the caller keeps them.
class IdTable {
public:
    static constexpr int NONE = -1;

    // Prepares for about `count` ids.
    void reserve(std::size_t count);
    // Empties the table and prepares it for about `count` ids, keeping its storage: a table
    // refilled over and over allocates only when it must grow.
    void reset(std::size_t count) {
        m_slots.assign(slotsFor(count), Slot{});
        m_used = 0;
    }
    // The number of `key`, giving it `next` when it has none yet; `keyOf(number)` reads back the
    // id of a number already given.
    template <typename KeyOf>
    int insert(std::string_view key, int next, const KeyOf& keyOf);
    template <typename KeyOf>
    int find(std::string_view key, const KeyOf& keyOf) const;
    void clear() { m_slots.clear(); m_used = 0; }

private:
    struct Slot {
        std::uint32_t hash = 0;
        int number = NONE;
    };

    static std::uint32_t hashOf(std::string_view key) { return textHash(key); }
    // A power of two at least twice `count`, so that the table stays at most half used.
    static std::size_t slotsFor(std::size_t count) {
        std::size_t size = 16;
        while (size < 2 * count + 2) size *= 2;
        return size;
    }
    void grow();

    std::vector<Slot> m_slots;  // size a power of two, at most half used
    std::size_t m_used = 0;
};

template <typename KeyOf>
int IdTable::insert(std::string_view key, int next, const KeyOf& keyOf) {
    if (2 * (m_used + 1) > m_slots.size()) grow();
    const std::uint32_t hash = hashOf(key);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        if (slot.number == NONE) {
            slot = {hash, next};
            ++m_used;
            return next;
        }
        if (slot.hash == hash && sameText(keyOf(slot.number), key)) return slot.number;
    }
}

template <typename KeyOf>
int IdTable::find(std::string_view key, const KeyOf& keyOf) const {
    if (m_slots.empty()) return NONE;
    const std::uint32_t hash = hashOf(key);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.number == NONE) return NONE;
        if (slot.hash == hash && sameText(keyOf(slot.number), key)) return slot.number;
    }
}

inline void IdTable::reserve(std::size_t count) {
    const std::size_t size = slotsFor(count);
    if (size <= m_slots.size()) return;
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(size, Slot{});
    const std::size_t mask = size - 1;
    for (const Slot& slot : old) {
        if (slot.number == NONE) continue;
        std::size_t i = slot.hash & mask;
        while (m_slots[i].number != NONE) i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

inline void IdTable::grow() { reserve(m_slots.empty() ? 8 : m_slots.size()); }

// A set of names looked up through an IdTable, in the order they were first inserted. `Name` is
// std::string for a set that keeps its own copies (NameSet), or std::string_view for one that
// views names living elsewhere, which must outlive it (NameViewSet).
template <typename Name>
class BasicNameSet {
public:
    bool contains(std::string_view name) const { return m_table.find(name, KeyOf{this}) != IdTable::NONE; }
    // Whether the name was new.
    bool insert(std::string_view name) {
        const int next = static_cast<int>(m_names.size());
        if (m_table.insert(name, next, KeyOf{this}) != next) return false;
        m_names.emplace_back(name);
        return true;
    }
    void clear() {
        m_table.clear();
        m_names.clear();
    }
    std::size_t size() const { return m_names.size(); }
    const std::vector<Name>& names() const { return m_names; }

private:
    // Names are read by number: the strings move as the list grows.
    struct KeyOf {
        const BasicNameSet* set;
        std::string_view operator()(int number) const { return set->m_names[static_cast<std::size_t>(number)]; }
    };

    std::vector<Name> m_names;
    IdTable m_table;
};

using NameSet = BasicNameSet<std::string>;
using NameViewSet = BasicNameSet<std::string_view>;

}  // namespace stvcc
