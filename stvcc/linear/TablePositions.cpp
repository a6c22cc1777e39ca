// Positions of names in the two name tables of the program being linearized, hashed.
#include "stvcc/linear/TablePositions.h"

namespace stvcc::adapters {

// Answers position look-ups from two hashes that mirror the followed program's constant and global
// maps. A table is recognised by its address, so the program must stay where it is while followed.
// Following starts with empty hashes, and a followed table has to be filled through set() from
// then on.
void TablePositions::follow(const linear::LinearProgram* program) {
    m_program = program;
    m_consts = {};
    m_globals = {};
}

std::optional<std::uint16_t> TablePositions::find(const IndexMap& table, std::string_view key) const {
    if (m_program != nullptr) {
        const auto* hashed = &table == &m_program->globalIndex  ? &m_globals
                             : &table == &m_program->constIndex ? &m_consts
                                                                : nullptr;
        // A miss is final here: the map itself is not searched.
        if (hashed != nullptr) return hashed->find(key);
    }
    const auto found = table.find(std::string(key));
    if (found == table.end()) return std::nullopt;
    return found->second;
}

void TablePositions::set(IndexMap& table, const std::string& key, std::uint16_t position) {
    const auto entry = table.insert_or_assign(key, position).first;
    if (m_program == nullptr) return;
    if (&table == &m_program->globalIndex) m_globals.set(entry->first, position);
    if (&table == &m_program->constIndex) m_consts.set(entry->first, position);
}

}  // namespace stvcc::adapters
