// Small readers of JSON values shared by the project file decoders.
#include "qorcc/infrastructure/ProjectJsonValues.h"

namespace qorcc::infrastructure {

std::int64_t integerValue(const nlohmann::json& value) {
    // Read as unsigned first and then cast, so 18446744073709551615 becomes -1.
    if (value.is_number_unsigned()) return static_cast<std::int64_t>(value.get<std::uint64_t>());
    return value.get<std::int64_t>();
}

std::int32_t low32(const nlohmann::json& value) {
    // Higher bits are dropped without an error: 4294967295 gives -1 and 4294967296 gives 0.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(integerValue(value)));
}

void readString(const nlohmann::json& object, const char* key, std::string& target) {
    const nlohmann::json* value = member(object, key);
    if (value != nullptr && value->is_string()) target = value->get<std::string>();
}

// The pointer refers into `object` and lasts only as long as that value does. A key holding null
// is present and yields a pointer, so callers check the kind themselves.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::string elementPath(const std::string& path, std::size_t position) {
    return path + "[" + std::to_string(position) + "]";
}

}  // namespace qorcc::infrastructure
