// Declares the small readers of JSON values shared by the project file decoders.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace qorcc::infrastructure {

// Small readers shared by the project file decoders: a key of the wrong kind reads as absent.

// The value of a JSON integer, signed or unsigned; an unsigned value above the signed range wraps.
std::int64_t integerValue(const nlohmann::json& value);

// The low 32 bits of a JSON integer, in two's complement.
std::int32_t low32(const nlohmann::json& value);

// Sets `target` when `object` holds `key` as a string; leaves it otherwise.
void readString(const nlohmann::json& object, const char* key, std::string& target);

// The member, or nullptr when the key is absent.
const nlohmann::json* member(const nlohmann::json& object, const char* key);

std::string elementPath(const std::string& path, std::size_t position);

}  // namespace qorcc::infrastructure
