// Reading strings, flags, integers and string lists from JSON members, with fallbacks.
#include "stvcc/schema/JsonFields.h"

namespace stvcc::adapters::json_fields {

// Turns loosely typed JSON members into C++ values for the schema readers, so that callers need no
// type checks of their own. The getters fetch through one lookup that also accepts a non-object
// parent, then test the JSON type before reading the value. An absent member and a mistyped one
// therefore look the same to the caller.
std::optional<json::Value> member(const json::Value& object, std::string_view key) {
    return object.isObject() ? object.find(key) : std::nullopt;
}

std::string getString(const json::Value& object, std::string_view key, std::string_view fallback) {
    const std::optional<json::Value> value = member(object, key);
    return std::string(value && value->isString() ? value->string() : fallback);
}

std::optional<std::string> getOptionalString(const json::Value& object, std::string_view key) {
    const std::optional<json::Value> value = member(object, key);
    if (value && value->isString()) {
        return std::string(value->string());
    }
    return std::nullopt;
}

bool getBool(const json::Value& object, std::string_view key, bool fallback) {
    const std::optional<json::Value> value = member(object, key);
    return value && value->isBoolean() ? value->boolean() : fallback;
}

std::optional<std::int32_t> narrowedInteger(const json::Value& value) {
    if (!value.isNumber()) {
        return std::nullopt;
    }
    const json::Number number = value.number();
    switch (number.type) {
        // The cast keeps the low 32 bits without a range check: 4294967297 becomes 1 and
        // 4294967295 becomes -1. A caller that cares about range has to test the 64-bit number
        // itself.
        case json::Number::Type::Unsigned: return static_cast<std::int32_t>(number.unsignedValue);
        case json::Number::Type::Signed: return static_cast<std::int32_t>(number.signedValue);
        case json::Number::Type::Float: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::int32_t> getOptionalInt(const json::Value& object, std::string_view key) {
    const std::optional<json::Value> value = member(object, key);
    return value ? narrowedInteger(*value) : std::nullopt;
}

std::vector<std::string> stringElements(const json::Value& array) {
    std::vector<std::string> result;
    if (!array.isArray()) {
        return result;
    }
    for (const json::Value element : array.elements()) {
        // Elements of other types are dropped, so positions can shift: ["a", 1, "b"] gives two
        // strings, with "b" at index 1.
        if (element.isString()) {
            result.emplace_back(element.string());
        }
    }
    return result;
}

}  // namespace stvcc::adapters::json_fields
