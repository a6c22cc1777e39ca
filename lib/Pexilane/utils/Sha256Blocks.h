// Declares the SHA-256 block compression functions, portable and with the CPU's SHA instructions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Pexilane::sha256_blocks {

// Each function compresses `count` consecutive 64-byte blocks into the eight state words.

// Plain C++, for any CPU.
void compressPortable(uint32_t state[8], const uint8_t* blocks, size_t count);

// With the CPU's SHA instructions; returns false, and does nothing, on a CPU without them.
bool compressWithShaInstructions(uint32_t state[8], const uint8_t* blocks, size_t count);

// The faster of the two that this CPU runs, chosen once per process.
void compress(uint32_t state[8], const uint8_t* blocks, size_t count);

} // namespace Pexilane::sha256_blocks
