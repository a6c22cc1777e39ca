// What counts as program text rather than binary data (a device image, an archive).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace stvcc::twc {

// The offset of the first byte that no program text holds, or none. A NUL is binary wherever it
// stands: the printer writes it as \0. Outside string literals so is every other control byte but
// tab, line feed, vertical tab, form feed, carriage return and escape. Inside a literal any other
// byte is the string's own, as the lexer takes it: a literal runs from its quote to the closing
// quote or to a line break, and a backslash takes the byte after it.
std::optional<std::size_t> firstBinaryByte(std::string_view text);

}  // namespace stvcc::twc
