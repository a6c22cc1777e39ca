#include "stvcc/linear/NamePositions.h"

namespace stvcc::linear {

std::optional<std::uint16_t> NamePositions::find(std::string_view name) const {
    const int number = m_numbers.find(name, [this](int n) { return m_entries[n].name; });
    if (number == IdTable::NONE) return std::nullopt;
    return m_entries[number].position;
}

void NamePositions::set(std::string_view name, std::uint16_t position) {
    const int next = static_cast<int>(m_entries.size());
    const int number = m_numbers.insert(name, next, [this](int n) { return m_entries[n].name; });
    if (number == next) {
        m_entries.push_back({name, position});
    } else {
        m_entries[number].position = position;
    }
}

}  // namespace stvcc::linear
