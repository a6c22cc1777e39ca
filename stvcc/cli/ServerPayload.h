// The server artifacts: "server-raw" (the image with its trailer) and "server-enc" (enciphered).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stvcc/Result.h"

namespace stvcc {

enum class PayloadFill : std::uint8_t {
    Random = 0,         // padding and trailer filler are random bytes
    Deterministic = 1,  // padding 0x00, trailer filler 0xFF
};

struct ServerPayloadOptions {
    std::string algorithmName;  // UTF-8, stored as Windows-1251; must not be empty
    PayloadFill fill = PayloadFill::Random;
};

inline constexpr std::size_t SERVER_PAYLOAD_ALIGNMENT = 256;
inline constexpr std::size_t SERVER_TRAILER_SIZE = 16;

// "server-raw": the image padded to a multiple of 256 bytes, then a 16-byte trailer holding the
// CRC-32 register of the image (without the final inversion), the image length and the
// algorithm name.
Result<std::vector<std::uint8_t>, std::string> buildServerRaw(const std::vector<std::uint8_t>& image,
                                                              const ServerPayloadOptions& options);

// "server-enc": every 16-byte block XTEA3-enciphered on its own under the 32-byte key, in place.
// The all-zero placeholder key is refused: no device could read the result.
Result<std::vector<std::uint8_t>, std::string> encryptServerPayload(std::vector<std::uint8_t> payload,
                                                                    const std::uint8_t* key);

}  // namespace stvcc
