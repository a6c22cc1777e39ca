// How one parameter value text becomes its 16-bit words, lifting the literals that need a cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "stvcc/SymbolTable.h"
#include "stvcc/cfg/Graph.h"
#include "stvcc/linear/LinearProgram.h"
#include "stvcc/linear/LinearizerState.h"
#include "stvcc/linear/NamePositions.h"

namespace stvcc::adapters {

// References become device numbers, enumeration names their ids, some numbers are written
// inline, lists give a word per item, and every other literal the number of a table cell.
class ParameterWords {
public:
    explicit ParameterWords(LinearizerState& state);

    // The words of one node field; without names no field description applies.
    std::vector<std::uint16_t> encodeParam(const std::string& value, linear::LinearProgram& program,
                                           const SymbolTable& symbols,
                                           const std::string& blockName, const std::string& fieldName);
    std::vector<std::uint16_t> encodeParam(const std::string& value, linear::LinearProgram& program,
                                           const SymbolTable& symbols);
    // The words of an encoded value for a field of this kind, appended to `out`.
    void appendWords(std::vector<std::uint16_t>& out, std::string_view value, const FieldKind& kind,
                     linear::LinearProgram& program, const SymbolTable& symbols);
    // The trigger's parameter words: the schema's fields in its order, then the repeated ones by
    // number, then the rest by name.
    std::vector<std::uint16_t> encodeTriggerParams(const cfg::Trigger& trigger, linear::LinearProgram& program,
                                                   const SymbolTable& symbols);

    std::optional<std::uint16_t> encodeEnumValue(std::string_view value, const std::string& enumType) const;
    // The device number of a sigiled reference; none when nothing declares the name.
    std::optional<std::uint16_t> resolveReference(std::string_view text, const IndexMap& constIndex,
                                                  const IndexMap& globalIndex, const SymbolTable& symbols);
    std::uint16_t liftStringLiteral(std::string_view text, linear::LinearProgram& program);
    std::uint16_t liftIntLiteral(std::int32_t value, linear::LinearProgram& program);
    std::uint16_t liftFloatLiteral(float value, linear::LinearProgram& program);
    static std::uint16_t parseHexOffset(const std::string& text);

private:
    std::uint16_t referenceWord(std::string_view text, const linear::LinearProgram& program,
                                const SymbolTable& symbols);
    std::uint16_t inlineWord(std::string_view text);
    // The word of a value that is not a list, for a field of this kind.
    std::uint16_t scalarWord(std::string_view value, const FieldKind& kind, linear::LinearProgram& program,
                             const SymbolTable& symbols);
    std::optional<std::uint16_t> position(const IndexMap& table, std::string_view key) const {
        return m_state.positions.find(table, key);
    }
    void report(const std::string& message) { m_state.diagnostics.report(message); }
    // The words of the values of an enum, made the first time it is asked for; null: no such enum.
    const linear::NamePositions* enumWords(const std::string& enumType) const;

    LinearizerState& m_state;
    // The device-number bases the schema's binary format gives, read once.
    std::uint16_t m_localConstBase = linear::LOCAL_CONST_BASE;
    std::uint16_t m_globalBase = linear::GLOBAL_BASE;
    std::uint16_t m_constBase = linear::CONST_BASE;
    // Enum name -> index in m_enumWords.
    mutable linear::NamePositions m_enumNumbers;
    mutable std::vector<linear::NamePositions> m_enumWords;
    // The trigger's parameters in their order, and which of them are placed, kept from trigger
    // to trigger for their storage.
    std::vector<std::size_t> m_triggerEntries;
    std::vector<char> m_triggerPlaced;
    std::vector<std::pair<int, std::size_t>> m_triggerRepeated;
};

}  // namespace stvcc::adapters
