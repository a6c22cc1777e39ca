// Positions of names in the two name tables of the program being linearized, hashed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "stvcc/linear/LinearProgram.h"
#include "stvcc/linear/NamePositions.h"

namespace stvcc::adapters {

using IndexMap = std::map<std::string, std::uint16_t>;

// Hash look-ups of the name tables of the program linearize() is building: the ordered maps stay
// the record, these answer the many look-ups of the chains. A table of any other program is
// looked up in its own map.
class TablePositions {
public:
    // From now on the tables of `program` (null: of none) are hashed, starting empty.
    void follow(const linear::LinearProgram* program);
    // A name's position in one of the program's two tables.
    std::optional<std::uint16_t> find(const IndexMap& table, std::string_view key) const;
    // Enters the name in the table, and in its hash when the table is followed.
    void set(IndexMap& table, const std::string& key, std::uint16_t position);

private:
    const linear::LinearProgram* m_program = nullptr;
    linear::NamePositions m_consts;
    linear::NamePositions m_globals;
};

}  // namespace stvcc::adapters
