// Strict Base64 decoding of a request's binary sources.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "stvcc/Result.h"

namespace stvcc::server {

// Base64 with the standard alphabet and "=" padding, nothing else: no line breaks, blanks,
// URL-safe letters, missing padding or stray bits before it. The groups are checked from the
// start, so the first faulty group decides the message.
Result<std::vector<std::uint8_t>, std::string> decodeStrictBase64(std::string_view text);

}  // namespace stvcc::server
