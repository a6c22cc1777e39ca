// UTF-8 to Windows-1251, the device's code page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stvcc {

// UTF-8 to Windows-1251. Characters the code page lacks become "?" (two for a character above
// U+FFFF); bytes of malformed UTF-8 pass through one by one. The result is empty only for an
// empty input.
std::vector<std::uint8_t> utf8ToCp1251(const std::string& text);

// UTF-8 to Windows-1251, or no value when the text holds a character without a Windows-1251 byte
// or malformed UTF-8. An empty text gives an engaged, empty vector.
std::optional<std::vector<std::uint8_t>> tryUtf8ToCp1251(const std::string& text);

}  // namespace stvcc
