// Writes the artifact's 256-byte header into its bytes, field by field at fixed offsets.
#include "qorcc/domain/DataHeader.h"

#include <algorithm>

namespace qorcc::domain {

namespace {

// Lays the header out as 256 bytes independent of the struct's padding and the machine's byte
// order: put copies the array slots, putU32 the integers.
template <typename Slot>
void put(std::array<std::uint8_t, DataHeader::kSize>& out, std::size_t offset, const Slot& slot) {
    std::transform(slot.begin(), slot.end(), out.begin() + static_cast<std::ptrdiff_t>(offset),
                   [](auto value) { return static_cast<std::uint8_t>(value); });
}

void putU32(std::array<std::uint8_t, DataHeader::kSize>& out, std::size_t offset, std::uint32_t value) {
    // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::array<std::uint8_t, DataHeader::kSize> DataHeader::serialize() const {
    // The slots adjoin without gaps, as in 80 + 128 = 208 and 232 + 24 = 256; resizing one shifts
    // every later offset.
    std::array<std::uint8_t, kSize> out{};
    put(out, 0, scriptUuid);
    put(out, 16, sha256);
    put(out, 48, configUuid);
    put(out, 64, descUuid);
    put(out, 80, name);
    put(out, 208, version);
    putU32(out, 220, payloadSize);
    putU32(out, 224, crc32);
    putU32(out, 228, descriptorSize);
    put(out, 232, reserved);
    return out;
}

}  // namespace qorcc::domain
