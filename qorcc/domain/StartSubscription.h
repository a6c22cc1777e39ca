// Declares the insertion of a callback's SetTimer line into the body of start() in main.p.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qorcc/domain/LineEnding.h"

namespace qorcc::domain {

// The text with `SetTimer(0, "<function>", <periodMs>, true);` as a new line at the end of the
// body of start() (declared with "event", else with "public"), indented like the body's first
// statement. Unchanged when the name is empty, start() or the end of its body cannot be found, or
// the body already names the function in double quotes.
std::string ensureStartSubscribes(std::string_view text, std::string_view function, std::uint32_t periodMs,
                                  LineEnding ending);

namespace detail {

// The offset of the "{" that opens the body of the first `<keyword> start(...)` declaration.
// Purely textual: comments and literals are not recognised.
std::optional<std::size_t> findStartBodyOpen(std::string_view text, std::string_view keyword);

}  // namespace detail

}  // namespace qorcc::domain
