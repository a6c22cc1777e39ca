#include "stvcc/linear/NamePositions.h"

#include <cstring>

namespace stvcc::linear {

std::uint32_t NamePositions::hashOf(std::string_view name) {
    // FNV-1a: names are short, and a byte loop beats a block hash on them.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

// The slot holding the name, or the free slot where it would go; the table is never full.
std::size_t NamePositions::slotOf(std::string_view name, std::uint32_t hash) const {
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        if (slot.text == nullptr) return at;
        if (slot.hash == hash && slot.size == name.size() && std::memcmp(slot.text, name.data(), name.size()) == 0) {
            return at;
        }
    }
}

std::optional<std::uint16_t> NamePositions::find(std::string_view name) const {
    if (m_used == 0) return std::nullopt;
    const Slot& slot = m_slots[slotOf(name, hashOf(name))];
    if (slot.text == nullptr) return std::nullopt;
    return slot.position;
}

void NamePositions::set(std::string_view name, std::uint16_t position) {
    // At most half full, so that probes stay short.
    if (2 * (m_used + 1) > m_slots.size()) grow();
    const std::uint32_t hash = hashOf(name);
    Slot& slot = m_slots[slotOf(name, hash)];
    if (slot.text == nullptr) {
        // A view of an empty text still needs a non-null pointer to mark its slot taken.
        slot.text = name.data() != nullptr ? name.data() : "";
        slot.size = static_cast<std::uint32_t>(name.size());
        slot.hash = hash;
        ++m_used;
    }
    slot.position = position;
}

void NamePositions::grow() {
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.text == nullptr) continue;
        std::size_t at = slot.hash & mask;
        while (m_slots[at].text != nullptr) at = (at + 1) & mask;
        m_slots[at] = slot;
    }
}

}  // namespace stvcc::linear
