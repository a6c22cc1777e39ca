// Declares the check and repair of UTF-8 text for the output documents.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qorcc::infrastructure {

// The text with every byte that is not part of a well-formed UTF-8 sequence replaced by
// U+FFFD. Parser messages quote the bytes they stopped at, which may cut a character in
// two; the output documents accept only valid UTF-8.
std::string replaceInvalidUtf8(std::string_view text);

// The offset of the first byte that is not part of a well-formed UTF-8 sequence, if any.
std::optional<std::size_t> firstInvalidUtf8(std::string_view text);

}  // namespace qorcc::infrastructure
