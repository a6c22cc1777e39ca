// Declares the conversions between hexadecimal text and bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/Pexilane/utils/Buf.h"

namespace Pexilane {

class SafeString;

uint8_t hexToHalfByte(char ch);
uint8_t hexToByte(const char* text);
char halfByteToHex(uint8_t n);
// Clears the n output bytes, then fills them from pairs of hex digits; false at a bad pair.
bool convertHexStringToArray(const char* text, uint8_t* out, size_t n);
bool convertHexStringToArray(const char* text, tw::Buf out);
void appendHex(SafeString& string, const uint8_t* data, size_t n, bool spaced);

} // namespace Pexilane
