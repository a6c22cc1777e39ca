// Declares the block library's only diagnostic channel, printf-style lines and hex dumps.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Pexilane {

// The block library's only diagnostic channel: one printf-style line on standard output.
void pqpr(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Bytes as lower-case hex pairs on standard output, 16 to a line.
void hexDump(const uint8_t* data, size_t length);

} // namespace Pexilane
