// The size bounds, magic number and nesting depth the plug-in's functions check their input against.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pexilane_napi {

inline constexpr size_t MIN_META_BLOCK_BYTES = 32;
inline constexpr size_t MAX_META_BLOCK_BYTES = 65536;
inline constexpr size_t MAX_CONFIG_BLOB_BYTES = 1048576;
inline constexpr uint32_t META_MAGIC = 0x5343484D;

// Deepest BlockSpec nesting that the meta-block format can still encode (top level is 0).
inline constexpr unsigned MAX_BLOCK_SPEC_DEPTH = 4;

} // namespace pexilane_napi
