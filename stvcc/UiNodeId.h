// Editor node ids: the fixed 64-bit string hash behind them and the id of a step without one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace stvcc {

// The 64-bit string hash behind editor node ids (a CityHash64-family hash, fixed bit for bit
// because editor documents store its results).
std::uint64_t uiNodeHash64(std::string_view bytes);

// Editor id of a step without one: the low 32 bits of the hash of a|b|c as 8 lower-case hex digits.
std::string makeUiNodeId(const std::string& a, const std::string& b, const std::string& c);

}  // namespace stvcc
