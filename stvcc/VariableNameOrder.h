// The case-folded UTF-16 order of variable and constant names, and the sort keys for it.
#pragma once

#include <string>
#include <string_view>

namespace stvcc {

// The order of variable and constant names: UTF-16 code units after simple case folding, so
// "Speed" and "speed" are equivalent. A strict weak order; sort with a stable sort to keep
// equivalent names in input order.
bool variableNameLess(std::string_view a, std::string_view b);

// A name's key in that order: a < b on keys exactly when variableNameLess holds on the names.
// Sorting many names, fold each once instead of at every comparison.
std::u16string variableNameKey(std::string_view name);

namespace detail {

// UTF-8 decoded leniently (every byte of a broken sequence becomes one U+FFFD), folded, and
// written as UTF-16.
std::u16string foldedUtf16(std::string_view utf8);

}  // namespace detail

}  // namespace stvcc
