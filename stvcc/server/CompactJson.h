#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace stvcc::server {

// How every answer is written: no white space, object members in byte order of their names
// (the default object type keeps them so), UTF-8 without ASCII escaping. Bytes that are not UTF-8
// (a diagnostic quoting half a character, a parse error quoting raw input) become U+FFFD rather
// than making the answer fail.
inline std::string compactJson(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Appends `text` as the JSON string compactJson writes for it. Plain ASCII, the whole of a printed
// program as a rule, is escaped here in runs; text with any other byte is left to the library.
inline void appendJsonString(std::string& out, std::string_view text) {
    enum : unsigned char { PLAIN, ESCAPED, OTHER };
    static constexpr std::array<unsigned char, 256> KIND = [] {
        std::array<unsigned char, 256> kind{};
        for (std::size_t byte = 0; byte < 0x20; ++byte) kind[byte] = ESCAPED;
        kind['"'] = kind['\\'] = ESCAPED;
        for (std::size_t byte = 0x80; byte < 0x100; ++byte) kind[byte] = OTHER;
        return kind;
    }();
    const std::size_t from = out.size();
    out.reserve(from + text.size() + 2);
    out += '"';
    std::size_t plain = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (KIND[c] == PLAIN) {
            continue;
        }
        if (KIND[c] == OTHER) {
            out.resize(from);
            out += compactJson(nlohmann::json(std::string(text)));
            return;
        }
        out.append(text, plain, at - plain);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default: {
                char code[7];
                std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
                out += code;
            }
        }
        plain = at + 1;
    }
    out.append(text, plain);
    out += '"';
}

}  // namespace stvcc::server
