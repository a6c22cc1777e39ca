#include "stvcc/SymbolTable.h"

namespace stvcc {

SymbolTable::SymbolTable(const SymbolTable& other) : m_symbols(other.m_symbols) { indexAll(); }

SymbolTable::SymbolTable(SymbolTable&& other) noexcept
    : m_symbols(std::move(other.m_symbols)),
      m_numbered(std::move(other.m_numbered)),
      m_byName(std::move(other.m_byName)) {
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
        m_numbered = std::move(other.m_numbered);
        m_byName = std::move(other.m_byName);
        other.clear();
    }
    return *this;
}

void SymbolTable::indexAll() {
    m_numbered.clear();
    m_byName.clear();
    m_byName.reserve(m_symbols.size());
    for (const auto& [name, symbol] : m_symbols) enter(symbol);
}

void SymbolTable::enter(const Symbol& symbol) {
    m_byName.insert(symbol.name, static_cast<int>(m_numbered.size()),
                    [&](int number) { return std::string_view(m_numbered[static_cast<std::size_t>(number)]->name); });
    m_numbered.push_back(&symbol);
}

void SymbolTable::clear() {
    m_symbols.clear();
    m_numbered.clear();
    m_byName.clear();
}

bool SymbolTable::define(std::string name, SymbolType type, std::uint16_t index) {
    auto [position, inserted] = m_symbols.try_emplace(name);
    if (inserted) {
        position->second = Symbol{std::move(name), type, index};
        enter(position->second);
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
    const int number = m_byName.find(
        name, [&](int n) { return std::string_view(m_numbered[static_cast<std::size_t>(n)]->name); });
    return number == IdTable::NONE ? nullptr : m_numbered[static_cast<std::size_t>(number)];
}

}  // namespace stvcc
