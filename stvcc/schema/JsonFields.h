// Lenient JSON field access for the schema readers: a missing or mistyped member gives the fallback.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Lenient field access shared by the schema readers: a missing key or a value of the wrong JSON
// type gives the fallback, never an exception. (Not namespace `schema`, which would hide
// stvcc::schema inside stvcc::adapters.)
namespace stvcc::adapters::json_fields {

using Json = nlohmann::json;

// The member under `key` when `object` is an object holding it, else nullptr.
const Json* member(const Json& object, const std::string& key);

std::string getString(const Json& object, const std::string& key, const std::string& fallback);
std::optional<std::string> getOptionalString(const Json& object, const std::string& key);
bool getBool(const Json& object, const std::string& key, bool fallback);
std::optional<std::int32_t> getOptionalInt(const Json& object, const std::string& key);

// The string elements of an array, in order; anything else gives an empty list.
std::vector<std::string> stringElements(const Json& array);

}  // namespace stvcc::adapters::json_fields
