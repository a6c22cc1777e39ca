#include "stvcc/SymbolTable.h"

namespace stvcc {

SymbolTable::SymbolTable(const SymbolTable& other) : m_symbols(other.m_symbols) { indexAll(); }

SymbolTable::SymbolTable(SymbolTable&& other) noexcept
    : m_symbols(std::move(other.m_symbols)), m_byName(std::move(other.m_byName)) {
    other.clear();
}

SymbolTable& SymbolTable::operator=(const SymbolTable& other) {
    if (this != &other) {
        m_symbols = other.m_symbols;
        indexAll();
    }
    return *this;
}

SymbolTable& SymbolTable::operator=(SymbolTable&& other) noexcept {
    if (this != &other) {
        m_symbols = std::move(other.m_symbols);
        m_byName = std::move(other.m_byName);
        other.clear();
    }
    return *this;
}

void SymbolTable::indexAll() {
    m_byName.clear();
    m_byName.reserve(m_symbols.size());
    for (const auto& [name, symbol] : m_symbols) m_byName.emplace(name, &symbol);
}

void SymbolTable::clear() {
    m_symbols.clear();
    m_byName.clear();
}

bool SymbolTable::define(std::string name, SymbolType type, std::uint16_t index) {
    auto [position, inserted] = m_symbols.try_emplace(name);
    if (inserted) {
        position->second = Symbol{std::move(name), type, index};
        m_byName.emplace(position->first, &position->second);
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
    auto position = m_byName.find(name);
    return position == m_byName.end() ? nullptr : position->second;
}

}  // namespace stvcc
