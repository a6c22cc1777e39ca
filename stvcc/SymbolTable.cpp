#include "stvcc/SymbolTable.h"

#include "stvcc/TextHash.h"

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
    std::size_t size = 16;
    while (size < 2 * m_symbols.size() + 2) size *= 2;
    m_byName.assign(size, Slot{});
    for (const auto& [name, symbol] : m_symbols) enter(symbol);
}

void SymbolTable::enter(const Symbol& symbol) {
    const std::uint32_t hash = textHash(symbol.name);
    const std::size_t mask = m_byName.size() - 1;
    std::size_t at = hash & mask;
    while (m_byName[at].symbol != nullptr) at = (at + 1) & mask;
    m_byName[at] = {hash, &symbol};
}

void SymbolTable::clear() {
    m_symbols.clear();
    m_byName.clear();
}

bool SymbolTable::define(std::string name, SymbolType type, std::uint16_t index) {
    auto [position, inserted] = m_symbols.try_emplace(name);
    if (inserted) {
        position->second = Symbol{std::move(name), type, index};
        if (2 * m_symbols.size() + 2 > m_byName.size()) {
            indexAll();
        } else {
            enter(position->second);
        }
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
    if (m_byName.empty()) return nullptr;
    const std::uint32_t hash = textHash(name);
    const std::size_t mask = m_byName.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = m_byName[at];
        if (slot.symbol == nullptr) return nullptr;
        if (slot.hash == hash && sameText(slot.symbol->name, name)) return slot.symbol;
    }
}

}  // namespace stvcc
