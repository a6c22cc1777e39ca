// Borrowed byte ranges, writable and read-only, whose owner keeps the bytes alive.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tw {

// A borrowed byte range; the owner keeps the bytes alive.
struct Buf {
    uint8_t* data = nullptr;
    size_t length = 0;
};

struct ConstBuf {
    const uint8_t* data = nullptr;
    size_t length = 0;
};

} // namespace tw
