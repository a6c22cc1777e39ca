// Encodes and decodes unsigned LEB128 varints, reading no byte past the end.
#include "lib/Pexilane/utils/Varint.h"

namespace Pexilane {

// Converts between 64-bit numbers and groups of seven bits, where a set top bit says another byte
// follows. For example, 300 becomes AC 02: the low group 2C with the flag, then 2. Zero still
// takes one byte.
size_t Varint::encodeTo(uint64_t value, uint8_t* out) {
    size_t n = 0;
    do {
        uint8_t byte = value & 0x7F;
        value >>= 7;
        if (value != 0) {
            byte |= 0x80;
        }
        out[n++] = byte;
    } while (value != 0);
    return n;
}

size_t Varint::encodedSize(uint64_t value) {
    size_t n = 1;
    // Counts the same groups as encodeTo: 127 needs one byte, 128 two.
    while (value >= 0x80) {
        value >>= 7;
        ++n;
    }
    return n;
}

tw::container<uint8_t> Varint::encode(uint64_t value) {
    // The length is known only after encoding, so a stack buffer comes first.
    uint8_t bytes[MAX_BYTES];
    const size_t n = encodeTo(value, bytes);
    tw::container<uint8_t> out;
    out.resize(n);
    for (size_t i = 0; i < n; ++i) {
        out.data[i] = bytes[i];
    }
    return out;
}

uint64_t Varint::decode(const uint8_t* begin, const uint8_t* end, size_t* count) {
    uint64_t value = 0;
    size_t n = 0;
    while (begin + n < end && n < MAX_BYTES) {
        const uint8_t byte = begin[n++];
        if (n == MAX_BYTES) {
            // The tenth byte holds only bit 63; a continuation there is no valid 64-bit number.
            value = (byte & 0x80) != 0 ? 0 : value | (uint64_t{byte & 1u} << 63);
            break;
        }
        // The tenth byte is handled above, so the shift is at most 56. AC 02 gives 44 + (2 << 7) =
        // 300.
        value |= uint64_t{byte & 0x7Fu} << (7 * (n - 1));
        if ((byte & 0x80) == 0) {
            break;
        }
    }
    if (count != nullptr) {
        *count = n;
    }
    return value;
}

uint64_t Varint::decode(const tw::container<uint8_t>& bytes, size_t* count) {
    return decode(bytes.data, bytes.data + bytes.size, count);
}

} // namespace Pexilane
