// Appends bytes to a byte array and reads bytes from one at a position, bounds checked.
#include "lib/Pexilane/core/ByteBuffer.h"

#include <cstring>

namespace Pexilane {

bool appendToBuffer(ByteArray& buffer, const void* source, size_t length) {
    if (length == 0) {
        return true;
    }
    if (source == nullptr) {
        return false;
    }
    if (length > buffer.capacity - buffer.size) {
        buffer.resize(buffer.size + length, true);
    }
    std::memcpy(buffer.data + buffer.size, source, length);
    buffer.size += length;
    return true;
}

bool extractFromBuffer(const uint8_t* data, size_t size, size_t& position, void* destination, size_t length) {
    // Compared as remaining bytes: position + length could wrap for a 64-bit length read from input.
    if (position > size || length > size - position) {
        return false;
    }
    if (length > 0) {
        std::memcpy(destination, data + position, length);
    }
    position += length;
    return true;
}

bool extractFromBuffer(const ByteArray& buffer, size_t& position, void* destination, size_t length) {
    return extractFromBuffer(buffer.data, buffer.size, position, destination, length);
}

} // namespace Pexilane
