// SymbolTable: every declared name of a program with its kind and index.
#pragma once

#include <cstdint>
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
    SymbolTable(const SymbolTable& other) = default;
    SymbolTable(SymbolTable&& other) noexcept;
    SymbolTable& operator=(const SymbolTable& other) = default;
    SymbolTable& operator=(SymbolTable&& other) noexcept;

    // Enters the symbol unless the name is already present (of any kind); true when entered.
    bool define(std::string name, SymbolType type, std::uint16_t index);
    std::optional<Symbol> lookup(std::string_view name) const;
    const Symbol* find(std::string_view name) const;

    std::size_t size() const { return m_symbols.size(); }
    void clear();

    // The same symbols, whatever order they were entered in.
    bool operator==(const SymbolTable& other) const;

private:
    // In the order entered, numbered by position and hashed by name: a program enters every
    // local constant of the device, so entering costs a hash, not a walk of a tree.
    std::vector<Symbol> m_symbols;
    IdTable m_byName;
};

}  // namespace stvcc
