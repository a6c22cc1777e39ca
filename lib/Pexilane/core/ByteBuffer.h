// The byte array of the block library, with its bounded append and read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/Pexilane/core/Container.h"

namespace Pexilane {

using ByteArray = tw::container<uint8_t>;

// Appends `length` bytes; grows to exactly the needed size when capacity runs out.
bool appendToBuffer(ByteArray& buffer, const void* source, size_t length);

// Copies `length` bytes at `position` and advances it; false (position kept) when
// fewer than `length` bytes remain.
bool extractFromBuffer(const ByteArray& buffer, size_t& position, void* destination, size_t length);
bool extractFromBuffer(const uint8_t* data, size_t size, size_t& position, void* destination, size_t length);

} // namespace Pexilane
