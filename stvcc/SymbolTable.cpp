// Defining, looking up, comparing and moving the symbols of a SymbolTable.
#include "stvcc/SymbolTable.h"

#include <utility>

namespace stvcc {

// Keeps symbols in a vector in entry order and finds them by name through a hash table whose
// numbers are positions in that vector. The table stores no names and reads them back from the
// vector, so both must change together.
SymbolTable::SymbolTable(SymbolTable&& other) noexcept
    : m_symbols(std::move(other.m_symbols)), m_byName(std::move(other.m_byName)) {
    // Moving copies the table's plain used count, so the source is cleared to match its emptied
    // storage.
    other.clear();
}

SymbolTable& SymbolTable::operator=(SymbolTable&& other) noexcept {
    // Without this check a self-move would end in clear() and lose every symbol.
    if (this != &other) {
        m_symbols = std::move(other.m_symbols);
        m_byName = std::move(other.m_byName);
        other.clear();
    }
    return *this;
}

void SymbolTable::clear() {
    m_symbols.clear();
    m_byName.clear();
}

bool SymbolTable::define(std::string name, SymbolType type, std::uint16_t index) {
    const int next = static_cast<int>(m_symbols.size());
    // With three symbols held, a new name gets 3 and a repeated one its old number, 0 to 2.
    const int number = m_byName.insert(
        name, next, [&](int n) { return std::string_view(m_symbols[static_cast<std::size_t>(n)].name); });
    if (number != next) return false;
    m_symbols.push_back(Symbol{std::move(name), type, index});
    return true;
}

std::optional<Symbol> SymbolTable::lookup(std::string_view name) const {
    if (const Symbol* symbol = find(name)) {
        return *symbol;
    }
    return std::nullopt;
}

// The pointer goes into the vector, so a later define() that reallocates it, or clear(), leaves it
// dangling.
const Symbol* SymbolTable::find(std::string_view name) const {
    const int number = m_byName.find(
        name, [&](int n) { return std::string_view(m_symbols[static_cast<std::size_t>(n)].name); });
    return number == IdTable::NONE ? nullptr : &m_symbols[static_cast<std::size_t>(number)];
}

bool SymbolTable::operator==(const SymbolTable& other) const {
    if (size() != other.size()) return false;
    for (const Symbol& symbol : m_symbols) {
        const Symbol* same = other.find(symbol.name);
        if (same == nullptr || !(*same == symbol)) return false;
    }
    return true;
}

}  // namespace stvcc
