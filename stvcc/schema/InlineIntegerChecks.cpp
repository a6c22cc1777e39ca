// Checks of values given for fields that take only an inline integer, against the field's range.
#include "stvcc/schema/InlineIntegerChecks.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace stvcc::schema {

namespace {

bool acceptsOnlyInt(const ParamDef& def) {
    return def.accepts.size() == 1 && def.accepts.front() == "int";
}

}  // namespace

std::optional<std::string> inlineIntegerError(std::int64_t value, const ParamDef& def) {
    if ((def.min && value < *def.min) || (def.max && value > *def.max)) {
        return std::string("inline integer is outside the schema range");
    }
    return std::nullopt;
}

bool validateInlineIntegerJson(const nlohmann::json& json, const ParamDef& def, const std::string& label,
                               Diagnostics& diagnostics) {
    std::optional<std::string> error = std::string("requires an inline integer literal");
    if (json.is_number_integer()) {
        constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
        constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
        if (json.is_number_unsigned()) {
            const auto value = json.get<std::uint64_t>();
            if (value <= static_cast<std::uint64_t>(high)) {
                error = inlineIntegerError(static_cast<std::int64_t>(value), def);
            }
        } else {
            const auto value = json.get<std::int64_t>();
            if (value >= low && value <= high) {
                error = inlineIntegerError(value, def);
            }
        }
    }
    if (!error) {
        return true;
    }
    diagnostics.emplace_back(Severity::Error, diagCode(104), label + ": " + *error, DiagnosticCategory::Validation);
    return false;
}

void validateInlineBlockValues(const std::string& blockName, const nlohmann::json& json, const Schema& schema,
                               Diagnostics& diagnostics) {
    auto block = schema.blocks.find(blockName);
    if (block == schema.blocks.end() || !json.is_object()) {
        return;
    }
    for (const auto& [fieldName, field] : block->second.fields) {
        if (field.type != "value" || !acceptsOnlyInt(field)) {
            continue;
        }
        auto member = json.find(fieldName);
        if (member != json.end()) {
            validateInlineIntegerJson(*member, field, blockName + "." + fieldName, diagnostics);
        }
    }
}

}  // namespace stvcc::schema
