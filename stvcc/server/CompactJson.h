#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace stvcc::server {

// How every answer is written: no white space, object members in byte order of their names
// (the default object type keeps them so), UTF-8 without ASCII escaping. Bytes that are not UTF-8
// (a diagnostic quoting half a character, a parse error quoting raw input) become U+FFFD rather
// than making the answer fail.
inline std::string compactJson(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace stvcc::server
