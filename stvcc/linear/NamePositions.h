#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "stvcc/IdTable.h"

namespace stvcc::linear {

// Table positions by name: the linearizer asks for nearly every parameter of every step, so the
// names are numbered in a flat hash table rather than a node-based map. The keys are views: their
// texts must outlive the index.
class NamePositions {
public:
    std::optional<std::uint16_t> find(std::string_view name) const;
    // The name's position, the name added when it is new.
    void set(std::string_view name, std::uint16_t position);

private:
    struct Entry {
        std::string_view name;
        std::uint16_t position = 0;
    };

    IdTable m_numbers;
    std::vector<Entry> m_entries;  // by number
};

}  // namespace stvcc::linear
