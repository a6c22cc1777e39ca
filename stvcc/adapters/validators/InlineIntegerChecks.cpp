// The range and kind checks of inline-integer fields, on values and on a block's JSON field values.
#include "stvcc/adapters/validators/InlineIntegerChecks.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace stvcc::adapters::validators {

namespace {

// An accepts list of "int" plus a second entry gives false; the size test runs first, so front()
// is not reached on an empty list.
bool acceptsOnlyInt(const schema::ParamDef& def) {
    return def.accepts.size() == 1 && def.accepts.front() == "int";
}

}  // namespace

// An empty result means the value fits. Both bounds are inclusive and an absent one is not tested:
// with min 0 and max 10, 10 passes and 11 fails.
std::optional<std::string> inlineIntegerError(std::int64_t value, const schema::ParamDef& def) {
    if ((def.min && value < *def.min) || (def.max && value > *def.max)) {
        return std::string("inline integer is outside the schema range");
    }
    return std::nullopt;
}

bool validateInlineIntegerJson(const nlohmann::json& json, const schema::ParamDef& def, const std::string& label,
                               Diagnostics& diagnostics) {
    // Starts as a failure, so strings, fractions and integers beyond 32 bits keep this message;
    // only a value inside the 32-bit range replaces it with the outcome of the schema's range
    // test.
    std::optional<std::string> error = std::string("requires an inline integer literal");
    if (json.is_number_integer()) {
        constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
        constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
        // Unsigned values are compared before the cast: 3000000000 exceeds 2147483647 and is
        // refused here, and a huge one cannot wrap to a negative number.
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

void validateInlineBlockValues(const std::string& blockName, const nlohmann::json& json, const schema::Schema& schema,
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
        // An absent field is not an error here.
        if (member != json.end()) {
            validateInlineIntegerJson(*member, field, blockName + "." + fieldName, diagnostics);
        }
    }
}

}  // namespace stvcc::adapters::validators
