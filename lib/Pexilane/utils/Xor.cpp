// The XOR checksums over bytes and over 32-bit words.
#include "lib/Pexilane/utils/Xor.h"

namespace Pexilane {

uint8_t XOR::xor8(const uint8_t* data, size_t length) {
    uint8_t sum = 0;
    for (size_t i = 0; data != nullptr && i < length; ++i) {
        sum ^= data[i];
    }
    return sum;
}

uint32_t XOR::xor32(const uint32_t* words, size_t count) {
    uint32_t sum = 0;
    for (size_t i = 0; words != nullptr && i < count; ++i) {
        sum ^= words[i];
    }
    return sum;
}

} // namespace Pexilane
