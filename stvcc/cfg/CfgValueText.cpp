#include "stvcc/cfg/CfgValueText.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>

#include <nlohmann/json.hpp>

namespace stvcc::adapters {
namespace {

std::string formatFixed(float value) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return buffer;
}

std::string refText(const ast::Ref& ref) {
    switch (ref.kind) {
        case ast::RefKind::Global:
        case ast::RefKind::Const:
        case ast::RefKind::LocalConst:
        case ast::RefKind::Script:
            return std::string(ast::refKindSigil(ref.kind)) + ref.name;
    }
    return ref.name;
}

std::string scalarText(const ast::ScalarValue& scalar) {
    switch (scalar.index()) {
        case 0: return std::to_string(std::get<0>(scalar));
        case 1: return formatFixed(std::get<1>(scalar));
        case 2: return std::get<2>(scalar);  // tuple strings are never quoted
        default: return refText(std::get<3>(scalar));
    }
}

}  // namespace

std::string quoteCfgString(const std::string& text) {
    if (text.empty()) return text;
    switch (text.front()) {
        case '$': case '@': case '#': case '%': case '[': case '"':
            return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
        default:
            return text;
    }
}

std::optional<std::string> unquoteCfgString(const std::string& text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_string()) return std::nullopt;
    return parsed.get<std::string>();
}

std::string cfgValueText(const ast::Value& value, bool quoteStrings) {
    switch (value.index()) {
        case 0: return std::to_string(std::get<0>(value));
        case 1: return formatFixed(std::get<1>(value));
        case 2: return quoteStrings ? quoteCfgString(std::get<2>(value)) : std::get<2>(value);
        case 3: return refText(std::get<3>(value));
        case 4: {
            std::string out = "[";
            const auto& refs = std::get<4>(value);
            for (std::size_t i = 0; i < refs.size(); ++i) {
                if (i) out += ',';
                out += refText(refs[i]);
            }
            return out + "]";
        }
        default: {
            std::string out = "[";
            const auto& items = std::get<5>(value);
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (i) out += ',';
                out += scalarText(items[i]);
            }
            return out + "]";
        }
    }
}

std::string cfgInitText(const ast::Value& value) {
    if (value.index() == 1) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(std::get<1>(value)));
        return buffer;
    }
    return cfgValueText(value, false);
}

std::optional<std::int64_t> readLeadingDecimal(std::string_view text, std::size_t* end) {
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    bool negative = false;
    if (start < text.size() && (text[start] == '+' || text[start] == '-')) negative = text[start++] == '-';
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    if (first == last || *first < '0' || *first > '9') return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto read = std::from_chars(first, last, magnitude, 10);
    if (end != nullptr) *end = static_cast<std::size_t>(read.ptr - text.data());
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    if (read.ec != std::errc() || magnitude > limit) return std::nullopt;
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

}  // namespace stvcc::adapters
