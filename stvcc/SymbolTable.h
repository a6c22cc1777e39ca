#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stvcc/IdTable.h"

namespace stvcc {

// The kinds of name a program can use; numbered like ast::RefKind.
enum class SymbolType : std::int32_t { Global = 0, Const = 1, LocalConst = 2, Script = 3 };

struct Symbol {
    std::string name;
    SymbolType type = SymbolType::Global;
    // Position among the declarations of its kind; a local constant's catalogue id.
    std::uint16_t index = 0;

    bool operator==(const Symbol&) const = default;
};

// Every declared name with its kind and index; a name is held once whatever its kind.
class SymbolTable {
public:
    SymbolTable() = default;
    SymbolTable(const SymbolTable& other);
    SymbolTable(SymbolTable&& other) noexcept;
    SymbolTable& operator=(const SymbolTable& other);
    SymbolTable& operator=(SymbolTable&& other) noexcept;

    // Enters the symbol unless the name is already present (of any kind); true when entered.
    bool define(std::string name, SymbolType type, std::uint16_t index);
    std::optional<Symbol> lookup(std::string_view name) const;
    const Symbol* find(std::string_view name) const;

    const std::map<std::string, Symbol, std::less<>>& symbols() const { return m_symbols; }
    std::size_t size() const { return m_symbols.size(); }
    void clear();

    bool operator==(const SymbolTable& other) const { return m_symbols == other.m_symbols; }

private:
    void indexAll();
    void enter(const Symbol& symbol);

    std::map<std::string, Symbol, std::less<>> m_symbols;
    // The same symbols numbered and hashed by name, for the look-ups of every step; the map's
    // nodes stay put.
    std::vector<const Symbol*> m_numbered;
    IdTable m_byName;
};

}  // namespace stvcc
