// The 16-bit limits of the device image and symbol table, and the diagnostics for counts beyond them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "stvcc/Diagnostic.h"
#include "stvcc/ast/Program.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::ast {

// Counts the device image and the symbol table keep in 16 bits, and the one wording of a count
// beyond them. The parser checks them while the counts grow, so that a program far beyond them
// stops at once; the back end checks what it actually writes.
inline constexpr std::size_t MAX_IMAGE_CHAINS = 0xFFFF;    // the header's chain count
inline constexpr std::size_t MAX_CHAIN_ACTIONS = 0xFFFF;   // a chain record's action count
inline constexpr std::size_t MAX_SYMBOL_INDICES = 0x10000;  // numbers of one kind of declaration
inline constexpr std::size_t MAX_WORDS = 0xFFFF;            // parameter words of an action or a trigger
// Cells of the constant table and of the global table: each range of device numbers holds this many.
inline constexpr std::size_t MAX_TABLE_CELLS = 0x4000;

inline constexpr std::int32_t IMAGE_LIMIT_ERROR = 1111;  // a count beyond its image field
inline constexpr std::int32_t SYMBOL_LIMIT_ERROR = 101;  // a declaration beyond the symbol numbers
inline constexpr std::int32_t TABLE_LIMIT_ERROR = 1110;  // a table beyond its device numbers (the linearizer's code)

Diagnostic tooManyChains(std::size_t chains, const std::optional<Span>& span = std::nullopt);
// `chainNumber` counts from 1 in image order (pages in order, their chains in order).
Diagnostic tooManyActions(std::size_t chainNumber, std::size_t actions, const std::optional<Span>& span = std::nullopt);
// `chainNumber` and `actionNumber` count from 1.
Diagnostic tooManyTriggerWords(std::size_t chainNumber, std::size_t words);
Diagnostic tooManyActionWords(std::size_t chainNumber, std::size_t actionNumber, std::size_t words);
// `table` is "constant" or "global".
Diagnostic tooManyTableCells(const std::string& table, std::size_t cells);
// `kind` is "variable", "constant" or "script"; `index` the position the declaration would take.
Diagnostic tooManyDefinitions(const std::string& kind, const std::string& name, std::size_t index,
                              const std::optional<Span>& span);

// Whether a step of this block is written as an action. A "nop" never is, nor a block the schema
// leaves out of the image; a "goto" block only when control reaches it, so it is not counted here:
// the counts made with this rule never exceed what the image will hold.
bool countsAsAction(const std::string& blockName, const schema::Schema& schema);

// The first count of the program beyond its limit: its chains, then the actions of each chain in
// image order. Only steps that will surely be actions count (see countsAsAction).
std::optional<Diagnostic> findImageLimitBreach(const Program& program, const schema::Schema& schema);

// The first device table beyond its cells by the cells the declarations alone take: each constant
// and script a constant cell, each variable a global cell (literals and the schema's mandatory
// constants add more only later). Meant for a program whose unused declarations were dropped:
// those take no cell.
std::optional<Diagnostic> findTableLimitBreach(const Program& program);

}  // namespace stvcc::ast
