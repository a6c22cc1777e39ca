// Reading strings, flags, integers and string lists from JSON members, with fallbacks.
#include "stvcc/schema/JsonFields.h"

namespace stvcc::adapters::json_fields {

const Json* member(const Json& object, const std::string& key) {
    if (!object.is_object()) {
        return nullptr;
    }
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::string getString(const Json& object, const std::string& key, const std::string& fallback) {
    const Json* value = member(object, key);
    return value != nullptr && value->is_string() ? value->get<std::string>() : fallback;
}

std::optional<std::string> getOptionalString(const Json& object, const std::string& key) {
    const Json* value = member(object, key);
    if (value != nullptr && value->is_string()) {
        return value->get<std::string>();
    }
    return std::nullopt;
}

bool getBool(const Json& object, const std::string& key, bool fallback) {
    const Json* value = member(object, key);
    return value != nullptr && value->is_boolean() ? value->get<bool>() : fallback;
}

std::optional<std::int32_t> getOptionalInt(const Json& object, const std::string& key) {
    const Json* value = member(object, key);
    if (value != nullptr && value->is_number_integer()) {
        // Narrowed to 32 bits like the library's own integer conversion.
        return value->get<std::int32_t>();
    }
    return std::nullopt;
}

std::vector<std::string> stringElements(const Json& array) {
    std::vector<std::string> result;
    if (!array.is_array()) {
        return result;
    }
    for (const Json& element : array) {
        if (element.is_string()) {
            result.push_back(element.get<std::string>());
        }
    }
    return result;
}

}  // namespace stvcc::adapters::json_fields
