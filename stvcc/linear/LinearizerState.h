// What the parts of the linearizer share during one linearize().
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "stvcc/linear/LinearizerDiagnostics.h"
#include "stvcc/linear/SchemaLookup.h"
#include "stvcc/linear/TablePositions.h"

namespace stvcc::adapters {

// The literal collection fills the string pools, the table building the tables' positions, the
// parameter words read both and lift further cells, the chain linearization counts chains; all
// of them report here. The parts keep a reference to it, so it stays where it is made.
struct LinearizerState {
    // The schema may be null; it must outlive the state.
    explicit LinearizerState(const schema::Schema* schema) : schema(schema) {}
    LinearizerState(const LinearizerState&) = delete;
    LinearizerState& operator=(const LinearizerState&) = delete;

    SchemaLookup schema;
    TablePositions positions;
    // Value text of each string cell in the constant table to its position.
    std::map<std::string, std::uint16_t, std::less<>> constValueIndex;
    // The string literal pool, and the names of the string globals of the graph.
    std::set<std::string> stringLiterals;
    std::set<std::string, std::less<>> stringGlobals;
    LinearizerDiagnostics diagnostics;
    // The number (from 1) of the chain being made, for the messages of the image's counts, and
    // whether a count has passed its limit: the linearizer then stops.
    std::size_t chainNumber = 1;
    bool limitPassed = false;
};

}  // namespace stvcc::adapters
