// Why JSON text does not parse, told from the parser's exception with line and column.
#include "stvcc/io/JsonParseFailure.h"

#include <algorithm>
#include <cstddef>

#include <nlohmann/json.hpp>

namespace stvcc::io {

namespace {

using Json = nlohmann::json;

// Accepts every value and stops at the first error, keeping where and what it was.
class FirstError final : public nlohmann::json_sax<Json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string& lastToken, const Json::exception& error) override {
        failed = true;
        charsRead = position;
        token = lastToken;
        outOfRange = dynamic_cast<const Json::out_of_range*>(&error) != nullptr;
        return false;
    }

    bool failed = false;
    std::size_t charsRead = 0;
    std::string token;
    bool outOfRange = false;
};

// "line L, column C" of the byte at `offset` (both counted from 1).
std::string place(std::string_view text, std::size_t offset) {
    const std::string_view before = text.substr(0, offset);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lineStart = before.rfind('\n');
    const std::size_t column = lineStart == std::string_view::npos ? offset + 1 : offset - lineStart;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

std::string jsonParseFailure(std::string_view text) {
    FirstError found;
    Json::sax_parse(text, &found, Json::input_format_t::json, /*strict=*/true, /*ignore_comments=*/false);
    if (!found.failed) {
        return "";
    }
    // The parser counts the byte it stopped at; at the end of the text it counts one more.
    const std::size_t stoppedAt = std::min(found.charsRead == 0 ? 0 : found.charsRead - 1, text.size());
    if (found.outOfRange) {
        // Only a number too large for a double is out of range while parsing; it has just been read.
        const std::size_t start = stoppedAt >= found.token.size() ? stoppedAt + 1 - found.token.size() : 0;
        return "the number " + found.token + " at " + place(text, std::min(start, text.size())) + " is out of range";
    }
    if (stoppedAt >= text.size()) {
        return "the text ends at " + place(text, text.size()) + " before the JSON value does";
    }
    return "syntax error at " + place(text, stoppedAt);
}

}  // namespace stvcc::io
