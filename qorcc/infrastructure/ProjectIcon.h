// Declares the lenient Base64 decoder of a project icon and the sniffing of its image type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qorcc::infrastructure {

// Standard Base64, read leniently: the first "=" ends the input, characters outside the
// alphabet are skipped, left-over bits are dropped. Never fails.
std::vector<std::uint8_t> decodeBase64Lenient(std::string_view text);

// "image/png", "image/svg+xml" or "application/octet-stream" from the first bytes.
std::string sniffIconMimeType(const std::vector<std::uint8_t>& bytes);

}  // namespace qorcc::infrastructure
