// Whether JSON text nests arrays and objects deeper than a limit, found without recursing.
#pragma once

#include <cstddef>
#include <string_view>

namespace stvcc::io {

// True when JSON text opens more than `limit` arrays and objects inside one another, counting
// brackets outside strings and without recursing. Readers and writers of JSON values recurse once
// per level, so text nested without end is refused before it is parsed. Text that is not JSON is
// judged only by its brackets; the parser reports what else is wrong with it.
bool jsonTextNestsDeeperThan(std::string_view text, std::size_t limit);

}  // namespace stvcc::io
