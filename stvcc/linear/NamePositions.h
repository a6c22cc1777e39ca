// Table positions by name in a flat hash table, for the linearizer's many look-ups.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stvcc/IdTable.h"

namespace stvcc::linear {

// Table positions by name: the linearizer asks for nearly every parameter of every step, so the
// names are numbered in a flat hash table rather than a node-based map. The index keeps its own
// copy of the names, side by side in one buffer: comparing a found slot's name then reads memory
// close to the last one rather than wherever the name's owner lives.
class NamePositions {
public:
    std::optional<std::uint16_t> find(std::string_view name) const;
    // The name's position, the name added when it is new.
    void set(std::string_view name, std::uint16_t position);

private:
    struct Entry {
        std::uint32_t offset = 0;  // of the name in m_text
        std::uint32_t size = 0;
        std::uint16_t position = 0;
    };

    std::string_view nameOf(int number) const {
        const Entry& entry = m_entries[static_cast<std::size_t>(number)];
        return std::string_view(m_text.data() + entry.offset, entry.size);
    }

    IdTable m_numbers;
    std::vector<Entry> m_entries;  // by number
    std::string m_text;            // every name, one after the other
};

}  // namespace stvcc::linear
