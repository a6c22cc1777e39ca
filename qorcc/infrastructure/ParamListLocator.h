// Declares the search for a handler's parameter list in main.p from its reported line.
#pragma once

#include <cstdint>
#include <string_view>

#include "qorcc/domain/ScriptSymbols.h"
#include "qorcc/infrastructure/SourceLineIndex.h"

namespace qorcc::infrastructure {

// The parameter list of the handler `name` whose head the worker reported on `line` of `text`:
// from the start of that line, the first occurrence of the name as a whole word, outside comments
// and literals, that is followed by "(" (comments may stand between), and the ")" that matches
// it. A zero span when there is none, when a literal or comment is left open, or when an offset
// would not fit the span's 32 bits.
domain::ParamListSpan locateParamList(std::string_view text, const SourceLineIndex& lines, std::uint32_t line,
                                      std::string_view name);

}  // namespace qorcc::infrastructure
