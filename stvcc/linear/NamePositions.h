#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace stvcc::linear {

// Table positions by name in one open-addressed array: the linearizer asks it for nearly every
// parameter of every step, and a node-based hash map spends that time on cache misses. The keys
// are views: their texts must outlive the index.
class NamePositions {
public:
    std::optional<std::uint16_t> find(std::string_view name) const;
    // The name's position, the name added when it is new.
    void set(std::string_view name, std::uint16_t position);

private:
    struct Slot {
        const char* text = nullptr;  // null: a free slot
        std::uint32_t size = 0;
        std::uint32_t hash = 0;
        std::uint16_t position = 0;
    };

    static std::uint32_t hashOf(std::string_view name);
    std::size_t slotOf(std::string_view name, std::uint32_t hash) const;
    void grow();

    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
};

}  // namespace stvcc::linear
