// VariableSubstitution: replaces the names scripts give variables and constants by device numbers.
#pragma once

#include <cstdint>
#include <string>

#include "stvcc/linear/VariableIndexMap.h"
#include "stvcc/scripts/PawnVariableSyntax.h"

namespace stvcc::adapters {

// Replaces the names scripts give the program's variables, constants and local constants by the
// device numbers the back end assigns them, as hexadecimal literals.
class VariableSubstitution {
public:
    // The map must outlive the object.
    VariableSubstitution(const VariableIndexMap& map, PawnVariableSyntax syntax) : m_map(map), m_syntax(syntax) {}

    std::string substitute(const std::string& text) const;
    // Every name passed to GetVar( or SetVar( that is a global or a local constant, replaced at
    // every whole-word occurrence, comments and strings included.
    std::string substituteHistorical(const std::string& text) const;

    bool isKnownVariable(const std::string& name) const;
    // Globals first, then constants, then local constants; 0 for an unknown name.
    std::uint16_t getOffset(const std::string& name) const;
    // "0x" and four upper-case hexadecimal digits.
    static std::string formatHex(std::uint16_t value);

private:
    // Only the first argument of the accessor natives; GetVarAddr(name) becomes the number itself.
    std::string substituteAccessors(const std::string& text) const;

    const VariableIndexMap& m_map;
    PawnVariableSyntax m_syntax;
};

}  // namespace stvcc::adapters
