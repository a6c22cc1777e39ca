// Declares the order-independent identity hash of a configuration blob.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pexilane_napi {

// The order-independent identity of a configuration blob: SHA-256 over one
// 26-byte summary per block (UUID, instance, size, CRC-32 register), sorted by UUID.
// False, with nothing written, when `out` is missing or the blob is malformed.
bool calcQorConfigHash(const uint8_t* blob, size_t length, uint8_t* out);

} // namespace pexilane_napi
