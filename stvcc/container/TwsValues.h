// Container values as integers and floats, and the lowering of texts the reader compares.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace stvcc::adapters {

// A copy with A to Z lowered and every other byte kept.
std::string toLower(const std::string& text);

// A container value as a signed 32-bit integer: floats round half upward, wide integers keep their
// low 32 bits, texts must hold one decimal integer and nothing but blanks after it; anything else 0.
std::int32_t twsIntValue(const nlohmann::json& value);

// A container value as a 32-bit float: numbers convert, texts read a leading number (0 on overflow
// or when none is there); anything else 0.
float twsFloatValue(const nlohmann::json& value);

// The nearest float; magnitudes beyond the float range become infinities.
float narrowToFloat(double number);

}  // namespace stvcc::adapters
