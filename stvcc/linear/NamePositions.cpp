// Table positions by name in a flat hash table, for the linearizer's many look-ups.
#include "stvcc/linear/NamePositions.h"

namespace stvcc::linear {

// The lambda turns a stored number back into its name for comparison, so an entry's bytes in
// m_text must not change once added.
std::optional<std::uint16_t> NamePositions::find(std::string_view name) const {
    const int number = m_numbers.find(name, [this](int n) { return nameOf(n); });
    if (number == IdTable::NONE) return std::nullopt;
    return m_entries[static_cast<std::size_t>(number)].position;
}

void NamePositions::set(std::string_view name, std::uint16_t position) {
    const int next = static_cast<int>(m_entries.size());
    const int number = m_numbers.insert(name, next, [this](int n) { return nameOf(n); });
    // Getting `next` back means the name is new; a known name keeps its number and only its
    // position is replaced.
    if (number == next) {
        // The offset is the buffer's length before the append.
        m_entries.push_back({static_cast<std::uint32_t>(m_text.size()), static_cast<std::uint32_t>(name.size()), position});
        m_text.append(name);
    } else {
        m_entries[static_cast<std::size_t>(number)].position = position;
    }
}

}  // namespace stvcc::linear
