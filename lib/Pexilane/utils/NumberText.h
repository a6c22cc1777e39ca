// Declares the readers and writers of numbers in text, fixed-point included.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Pexilane {

class SafeString;

long strntol(const char* text, size_t length, const char** end, int base);
// The decimal number in the text scaled by 10^decimals.
int32_t StrToFixed(const char* text, unsigned decimals, const char** end = nullptr);
void appendFixed(SafeString& string, int32_t value, unsigned decimals);
// Strips the quoting of a text that starts with a double quote, in place.
void removeSpecSymb(char* text);

} // namespace Pexilane
