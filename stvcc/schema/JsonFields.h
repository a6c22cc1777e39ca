// Lenient JSON field access for the schema readers: a missing or mistyped member gives the fallback.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stvcc/json/Document.h"

// Lenient field access shared by the schema readers: a missing key or a value of the wrong JSON
// type gives the fallback, never an exception. Of a repeated name the last one written counts.
// (Not namespace `schema`, which would hide stvcc::schema inside stvcc::adapters.)
namespace stvcc::adapters::json_fields {

// The member under `key` when `object` is an object holding it, else none.
std::optional<json::Value> member(const json::Value& object, std::string_view key);

std::string getString(const json::Value& object, std::string_view key, std::string_view fallback);
std::optional<std::string> getOptionalString(const json::Value& object, std::string_view key);
bool getBool(const json::Value& object, std::string_view key, bool fallback);
// The member's integer, as narrowedInteger reads it.
std::optional<std::int32_t> getOptionalInt(const json::Value& object, std::string_view key);
// An integer (as the JSON library types a number: one of 64 bits, written without fraction or
// exponent) narrowed to 32 bits as a cast narrows it; none for any other value.
std::optional<std::int32_t> narrowedInteger(const json::Value& value);

// The string elements of an array, in order; anything else gives an empty list.
std::vector<std::string> stringElements(const json::Value& array);

}  // namespace stvcc::adapters::json_fields
