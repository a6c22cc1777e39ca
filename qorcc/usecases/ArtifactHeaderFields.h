// Declares what the build puts into the artifact header: payload checksums, UUID and text slots.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// What the build puts into the artifact header: the payload's checksums and the UUID and text slots.
namespace qorcc::usecases {

std::vector<std::uint8_t> payloadSha256(const std::vector<std::uint8_t>& payload);

// The reflected CRC-32 (0xEDB88320) register from 0xFFFFFFFF, stored without the final
// inversion: the complement of the usual CRC-32 of the same bytes.
std::uint32_t payloadCrc32(const std::vector<std::uint8_t>& payload);

// Fills `out` from a canonical 8-4-4-4-12 UUID text, the first hex pair as byte 0; returns false
// and leaves `out` untouched for any other text.
bool parseUuidHex(std::string_view text, std::array<std::uint8_t, 16>& out);

// Copies at most slot.size() - 1 bytes of `text` into the zeroed slot without splitting a UTF-8
// character; true when the text had to be cut.
bool padString(std::string_view text, std::span<char> slot);

}  // namespace qorcc::usecases
