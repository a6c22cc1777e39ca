// Checks of values given for fields that take only an inline integer, against the field's range.
#include "stvcc/schema/InlineIntegerChecks.h"

#include <limits>

namespace stvcc::schema {

namespace {

// Held in 64 bits so that int32Of can compare a wide number with the limits before it narrows the
// number.
constexpr std::int64_t INT32_LOWEST = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t INT32_HIGHEST = std::numeric_limits<std::int32_t>::max();

bool acceptsOnlyInt(const ParamDef& def) {
    // Exactly one entry is required; an empty list, or "int" beside another form, does not count.
    return def.accepts.size() == 1 && def.accepts.front() == "int";
}

std::optional<std::int32_t> int32Of(const json::Value& value) {
    if (!value.isNumber()) return std::nullopt;
    const json::Number number = value.number();
    switch (number.type) {
        case json::Number::Type::Unsigned:
            // The limit is cast to unsigned so both sides have the same type: 2147483647 passes
            // and 2147483648 is refused.
            if (number.unsignedValue > static_cast<std::uint64_t>(INT32_HIGHEST)) return std::nullopt;
            return static_cast<std::int32_t>(number.unsignedValue);
        case json::Number::Type::Signed:
            if (number.signedValue < INT32_LOWEST || number.signedValue > INT32_HIGHEST) return std::nullopt;
            return static_cast<std::int32_t>(number.signedValue);
        // Refused by its type, even if the number has no fraction.
        case json::Number::Type::Float: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> inlineIntegerError(std::int64_t value, const ParamDef& def) {
    // Both bounds are inclusive and an unset one is not tested: with min 1 and max 5, 5 passes and
    // 6 fails.
    if ((def.min && value < *def.min) || (def.max && value > *def.max)) {
        return std::string("inline integer is outside the schema range");
    }
    return std::nullopt;
}

// An empty integer means the value was no 32-bit integer literal, which is an error by itself. On
// false exactly one diagnostic has been appended; validateInlineBlockValues depends on that.
bool validateInlineInteger(std::optional<std::int32_t> integer, const ParamDef& def, const std::string& label,
                           Diagnostics& diagnostics) {
    const std::optional<std::string> error =
        integer ? inlineIntegerError(*integer, def) : std::string("requires an inline integer literal");
    if (!error) {
        return true;
    }
    diagnostics.emplace_back(Severity::Error, diagCode(104), label + ": " + *error, DiagnosticCategory::Validation);
    return false;
}

void validateInlineBlockValues(const std::string& blockName, const json::Value& values, const Schema& schema,
                               Diagnostics& diagnostics, const std::string& valuesPath) {
    auto block = schema.blocks.find(blockName);
    // An unknown block name is passed over without a diagnostic.
    if (block == schema.blocks.end() || !values.isObject()) {
        return;
    }
    // Walks the schema's fields, not the given values, so neither a missing field nor an unknown
    // member is reported.
    for (const auto& [fieldName, field] : block->second.fields) {
        if (field.type != "value" || !acceptsOnlyInt(field)) {
            continue;
        }
        if (const std::optional<json::Value> member = values.find(fieldName)) {
            if (!validateInlineInteger(int32Of(*member), field, blockName + "." + fieldName, diagnostics)) {
                // back() is the diagnostic the failed call has just appended, so the path must be
                // set before anything else is added.
                diagnostics.back().path = valuesPath + "." + fieldName;
            }
        }
    }
}

}  // namespace stvcc::schema
