// A container document written as its open text form.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace stvcc {

// The open text form of a container: two-space indent, UTF-8 kept as it is, padded with spaces
// to a whole number of 16-byte blocks. Throws the JSON library's error for invalid UTF-8.
std::string serializeTwsPlaintext(const nlohmann::json& document);

}  // namespace stvcc
