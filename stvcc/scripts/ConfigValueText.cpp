// Configuration values as the generated texts write them, and the script id as hex.
#include "stvcc/scripts/ConfigValueText.h"

#include <algorithm>
#include <limits>

#include "stvcc/config/ValueRules.h"
#include "stvcc/io/Sha256.h"
#include "stvcc/json/JsonWriter.h"

namespace stvcc::config {

std::int32_t integerBound(const ast::Value& value) {
    if (const auto* integer = std::get_if<std::int32_t>(&value)) return *integer;
    if (const auto* real = std::get_if<float>(&value)) {
        // Outside the range (and NaN) the conversion would be undefined; the device's own
        // conversion gives the lowest integer there.
        if (*real >= -2147483648.0f && *real < 2147483648.0f) return static_cast<std::int32_t>(*real);
        return std::numeric_limits<std::int32_t>::min();
    }
    return 0;
}

float floatBound(const ast::Value& value) {
    if (const auto* real = std::get_if<float>(&value)) return *real;
    if (const auto* integer = std::get_if<std::int32_t>(&value)) return static_cast<float>(*integer);
    return 0.0f;
}

std::string numberText(const ast::Value& value, ast::ParamType type) {
    if (type == ast::ParamType::Float) return formatFloat32(floatBound(value));
    return std::to_string(integerBound(value));
}

std::string jsonText(const std::string& text) {
    json::JsonWriter out(text.size() + 2);
    out.string(text);
    return out.take();
}

std::vector<const ast::ParamDecl*> paramsById(const ast::ConfigDecl& section) {
    std::vector<const ast::ParamDecl*> sorted;
    sorted.reserve(section.params.size());
    for (const ast::ParamDecl& param : section.params) sorted.push_back(&param);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ast::ParamDecl* a, const ast::ParamDecl* b) { return a->id < b->id; });
    return sorted;
}

std::string scriptIdHex(const ast::ConfigDecl& section) {
    return io::toLowerHex(section.scriptId.data(), section.scriptId.size());
}

}  // namespace stvcc::config
