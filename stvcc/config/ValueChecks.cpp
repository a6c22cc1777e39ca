// The messages for bad string values, int/float/enum constraints and defaults of configuration parameters.
#include "stvcc/config/ValueChecks.h"

#include <cmath>
#include <cstdint>
#include <set>

#include "stvcc/text/Cp1251.h"

namespace stvcc::config {

namespace {

using ast::ParamType;

// Only the integer and float alternatives count as numbers; anything else is treated as absent.
std::optional<double> numberOf(const std::optional<ast::Value>& value) {
    // A double holds every 32-bit integer and every float exactly, so limits of either kind can be
    // compared without loss.
    if (!value) return std::nullopt;
    if (const auto* i = std::get_if<std::int32_t>(&*value)) return static_cast<double>(*i);
    if (const auto* f = std::get_if<float>(&*value)) return static_cast<double>(*f);
    return std::nullopt;
}

// An absent limit passes, so only a limit that was given can be refused.
bool isFinite(const std::optional<double>& value) { return !value || std::isfinite(*value); }

// The grid starts at min, or at 0 without one. With min 1 and step 3, a default of 7 has offset 6
// and fits, while 8 has offset 7 and leaves remainder 1.
std::optional<std::string> intDefaultError(const ast::ParamDecl& param) {
    const auto* value = std::get_if<std::int32_t>(&param.defaultValue);
    if (value == nullptr) return "int default must be an integer";
    const auto min = numberOf(param.min);
    const auto max = numberOf(param.max);
    const double def = *value;
    if ((min && *min > def) || (max && def > *max)) return "default is outside min..max";
    if (const auto step = numberOf(param.step)) {
        // 64-bit arithmetic: default and base may lie at opposite ends of the 32-bit range.
        const double base = min ? std::trunc(*min) : 0.0;
        const double stepWhole = std::trunc(*step);
        // A step below 1 truncates to 0 and skips the grid check, which keeps zero out of the
        // remainder below. The upper bounds keep both casts within 64 bits.
        if (stepWhole >= 1.0 && std::fabs(base) < 9.0e15 && stepWhole < 9.0e15) {
            const auto offset = static_cast<std::int64_t>(*value) - static_cast<std::int64_t>(base);
            if (offset % static_cast<std::int64_t>(stepWhole) != 0) return "default is not on the step grid";
        }
    }
    return std::nullopt;
}

std::optional<std::string> floatDefaultError(const ast::ParamDecl& param) {
    const auto* value = std::get_if<float>(&param.defaultValue);
    if (value == nullptr || !std::isfinite(*value)) return "float default must be a finite float";
    const auto min = numberOf(param.min);
    const auto max = numberOf(param.max);
    const float def = *value;
    // The limits are narrowed to float so that they are compared at the default's own precision.
    if ((min && def < static_cast<float>(*min)) || (max && def > static_cast<float>(*max))) {
        return "default is outside min..max";
    }
    const auto step = numberOf(param.step);
    if (step && min) {
        // q counts the steps from min. With min 0 and step 0.1, a default of 0.3 gives about 3 and
        // passes, while 0.25 gives about 2.5 and is refused; the tolerance absorbs float rounding.
        const float q = (def - static_cast<float>(*min)) / static_cast<float>(*step);
        // Written as a negated "within tolerance" so that a NaN, for which every comparison is
        // false, is refused too.
        if (!(std::fabs(q - std::round(q)) <= 0.001f)) return "default is not on the step grid";
    }
    return std::nullopt;
}

std::optional<std::string> enumDefaultError(const ast::ParamDecl& param) {
    const auto* value = std::get_if<std::int32_t>(&param.defaultValue);
    if (value == nullptr) return "enum default must be an integer";
    for (const auto& option : param.values) {
        if (option.value == *value) return std::nullopt;
    }
    return "default " + std::to_string(*value) + " is not an enum option";
}

}  // namespace

// Reports only the first problem found, and tests the length last. Length is counted in CP1251
// bytes: a Cyrillic letter takes two bytes in UTF-8 but one here.
std::optional<std::string> stringValueError(const std::string& text, std::size_t size) {
    const auto bytes = tryUtf8ToCp1251(text);
    if (!bytes) return "has a character that CP1251 cannot hold";
    for (const std::uint8_t b : *bytes) {
        if (b < 0x20 || b == 0x7F) return "has a control character";
        if (b == '"' || b == '\\' || b == ',' || b == '{' || b == '}') {
            return std::string("has '") + static_cast<char>(b) + "', which a parameter value cannot hold";
        }
    }
    // Dropping the top bit makes 0xA0, the no-break space of CP1251, count as a space as well as
    // 0x20.
    if (!bytes->empty() && ((bytes->front() & 0x7F) == 0x20 || (bytes->back() & 0x7F) == 0x20)) {
        return "starts or ends with a space";
    }
    // size is tested first because size - 1 would wrap around at 0. A size of 8 takes up to 7
    // bytes; a size of 0 refuses even an empty text.
    if (size >= 1 && bytes->size() <= size - 1) return std::nullopt;
    return "takes " + std::to_string(bytes->size()) + " bytes in CP1251, more than " +
           std::to_string(size == 0 ? 0 : size - 1);
}

std::optional<std::string> constraintsError(const ast::ParamDecl& param) {
    if (param.type == ParamType::Enum) {
        if (param.values.empty()) return "enum has no options";
        std::set<std::int32_t> seen;
        for (const auto& option : param.values) {
            if (!seen.insert(option.value).second) {
                return "enum option " + std::to_string(option.value) + " is listed twice";
            }
        }
        return std::nullopt;
    }
    if (param.type != ParamType::Int && param.type != ParamType::Float) return std::nullopt;

    const auto min = numberOf(param.min);
    const auto max = numberOf(param.max);
    const auto step = numberOf(param.step);
    // Must come before the comparisons below, since a NaN would slip through them.
    if (!isFinite(min) || !isFinite(max) || !isFinite(step)) return "min, max and step must be finite";
    if (step) {
        if (min && max && *min > *max) return "min is greater than max";
        if (*step <= 0.0) return "step must be positive";
        if (param.type == ParamType::Float) {
            // Both limits are needed for the ratio below, and floatDefaultError counts its steps
            // from min.
            if (!min || !max) return "a float step needs both min and max";
            const float larger = std::max(std::fabs(static_cast<float>(*min)), std::fabs(static_cast<float>(*max)));
            // For limits -10 and 100, a step of 0.1 gives about 1000 and passes, while 0.01 gives
            // about 10000 and is refused.
            if (larger / static_cast<float>(*step) > 4096.0f) return "max(|min|, |max|) / step exceeds 4096";
        }
        return std::nullopt;
    }
    if (min && max && *min > *max) return "min is greater than max";
    return std::nullopt;
}

std::optional<std::string> defaultError(const ast::ParamDecl& param) {
    switch (param.type) {
        case ParamType::Bool: {
            // A bool default is held as the integer 0 or 1, not as a type of its own.
            const auto* value = std::get_if<std::int32_t>(&param.defaultValue);
            if (value == nullptr || (*value != 0 && *value != 1)) return "bool default must be true or false";
            return std::nullopt;
        }
        case ParamType::Int: return intDefaultError(param);
        case ParamType::Float: return floatDefaultError(param);
        case ParamType::Enum: return enumDefaultError(param);
        case ParamType::String: {
            const auto* value = std::get_if<std::string>(&param.defaultValue);
            if (value == nullptr) return "string default must be a string";
            // An absent size counts as 0, which stringValueError refuses for any text.
            if (auto error = stringValueError(*value, param.size.value_or(0))) return "default " + *error;
            return std::nullopt;
        }
    }
    return "unknown parameter type";
}

}  // namespace stvcc::config
