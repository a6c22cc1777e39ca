#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace stvcc::adapters {

// Readers of container document members. A member of the wrong JSON kind raises the JSON
// library's type error, which the reader reports as a malformed document.

// Entries of a list value: null holds none; a value that is no list is read by `at`, which throws.
std::size_t twsListSize(const nlohmann::json& list);

// A text member; empty when missing.
std::string twsTextMember(const nlohmann::json& object, const char* key);

// A number read as a 32-bit integer (wide integers keep their low bits, floats are cut toward zero,
// booleans are 0 and 1); `fallback` when missing.
std::int32_t twsIntMember(const nlohmann::json& object, const char* key, std::int32_t fallback);
std::int64_t twsLineNumber(const nlohmann::json& number);

}  // namespace stvcc::adapters
