#include "stvcc/SymbolTable.h"

namespace stvcc {

bool SymbolTable::define(std::string name, SymbolType type, std::uint16_t index) {
    auto [position, inserted] = m_symbols.try_emplace(name);
    if (inserted) {
        position->second = Symbol{std::move(name), type, index};
    }
    return inserted;
}

std::optional<Symbol> SymbolTable::lookup(std::string_view name) const {
    if (const Symbol* symbol = find(name)) {
        return *symbol;
    }
    return std::nullopt;
}

const Symbol* SymbolTable::find(std::string_view name) const {
    auto position = m_symbols.find(name);
    return position == m_symbols.end() ? nullptr : &position->second;
}

}  // namespace stvcc
