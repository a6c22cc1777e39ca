// Declares comparisons and searches over NUL-terminated texts, with and without letter case.
#pragma once

#include <cstddef>

namespace tw {

size_t strnlen(const char* text, size_t max);

} // namespace tw

namespace Pexilane {

bool isGreater(const char* a, const char* b);
bool isEqualUncased(const char* a, const char* b);
bool isEqualUncased(const char* a, const char* b, size_t n);
bool isPrefixUncased(const char* text, const char* prefix);
// True when any of the `count` texts that follow is a prefix of `text`.
bool isPrefixUncased(const char* text, int count, ...);
bool endsWith(const char* text, const char* suffix);
const char* strnstr(const char* big, const char* little, size_t n);
char toLower(char ch);
char toUpper(char ch);

} // namespace Pexilane
