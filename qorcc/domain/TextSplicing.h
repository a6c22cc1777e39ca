// Declares the text edits of stub synchronisation: byte-range splice, append at end, bytes' hash.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qorcc/domain/LineEnding.h"

namespace qorcc::domain {

// The text with the bytes [start, end) replaced; an unchanged copy when the range does not fit
// (end before start, or past the text).
std::string spliceByteRange(std::string_view text, std::uint32_t start, std::uint32_t end, std::string_view replacement);

// The text, its last line ended, one empty line, then the block.
std::string appendStubAtEof(std::string_view text, std::string_view block, LineEnding ending);

// "sha256:" and the 64 lower-case hexadecimal digits of the bytes' digest.
std::string sha256OfBytes(std::string_view bytes);

}  // namespace qorcc::domain
