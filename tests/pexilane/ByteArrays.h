// Test helpers converting between the block library's byte container and vectors.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "lib/Pexilane/core/ByteBuffer.h"

// Conversions between the library's byte container and vectors, for readable expectations.
inline std::vector<uint8_t> bytesOf(const Pexilane::ByteArray& a) { return {a.data, a.data + a.size}; }

inline Pexilane::ByteArray arrayOf(const std::vector<uint8_t>& v) {
    Pexilane::ByteArray a;
    a.resize(v.size());
    std::copy(v.begin(), v.end(), a.data);
    return a;
}
