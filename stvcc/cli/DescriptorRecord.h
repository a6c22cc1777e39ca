// The configured program's artifact: image, descriptor archive and the 64-byte "SVDF" footer.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace stvcc::container {

using ScriptId = std::array<std::uint8_t, 16>;

inline constexpr std::size_t DESCRIPTOR_FOOTER_SIZE = 64;

// The 64-byte "SVDF" footer: magic, format version 1, reserved 0, archive length, script id,
// SHA-256 of the archive, and the CRC-32 of the 60 bytes before it.
std::vector<std::uint8_t> buildFooter(const ScriptId& scriptId, const std::vector<std::uint8_t>& archive);

// Image, then archive, then footer; a reader finds the footer in the last 64 bytes.
std::vector<std::uint8_t> buildRecord(const std::vector<std::uint8_t>& image,
                                      const std::vector<std::uint8_t>& archive,
                                      const ScriptId& scriptId);

}  // namespace stvcc::container
