#include "stvcc/container/TwsDocument.h"

#include <cmath>

namespace stvcc::adapters {

std::size_t twsListSize(const nlohmann::json& list) {
    if (list.is_null()) {
        return 0;
    }
    if (list.is_array() || list.is_object()) {
        return list.size();
    }
    return 1;
}

std::string twsTextMember(const nlohmann::json& object, const char* key) {
    return object.value(key, std::string());
}

std::int64_t twsLineNumber(const nlohmann::json& number) {
    if (number.is_number_unsigned()) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(number.get<std::uint64_t>()));
    }
    if (number.is_number_integer()) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(number.get<std::int64_t>()));
    }
    if (number.is_number_float()) {
        const double value = std::trunc(number.get<double>());
        // Out of range, a line number matches no 32-bit line.
        if (!std::isfinite(value) || value < -2147483648.0 || value > 2147483647.0) {
            return INT64_MIN;
        }
        return static_cast<std::int64_t>(value);
    }
    if (number.is_boolean()) {
        return number.get<bool>() ? 1 : 0;
    }
    return number.get<std::int32_t>();  // throws the library's type error
}

std::int32_t twsIntMember(const nlohmann::json& object, const char* key, std::int32_t fallback) {
    if (!object.is_object()) {
        return object.value(key, fallback);  // throws the library's type error
    }
    const auto found = object.find(key);
    if (found == object.end()) {
        return fallback;
    }
    const std::int64_t value = twsLineNumber(*found);
    return value == INT64_MIN ? fallback : static_cast<std::int32_t>(value);
}

}  // namespace stvcc::adapters
