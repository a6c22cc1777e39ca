// Checks of values given for fields that take only an inline integer, against the field's range.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "stvcc/Diagnostic.h"
#include "stvcc/json/Document.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::schema {

// "inline integer is outside the schema range" when the value is below `min` or above `max`.
std::optional<std::string> inlineIntegerError(std::int64_t value, const ParamDef& def);

// Checks a value given for a field that takes only an inline integer: `integer` is the value when
// it is an integer (written without fraction or exponent) within 32 bits, none for anything else.
// On a fault appends a 104 diagnostic starting with `label` and ": " and returns false.
bool validateInlineInteger(std::optional<std::int32_t> integer, const ParamDef& def, const std::string& label,
                           Diagnostics& diagnostics);

// Checks every integer-only "value" field of one block's field values (an editor document's, at
// `valuesPath` there): each diagnostic's path is that of the member it refuses.
void validateInlineBlockValues(const std::string& blockName, const json::Value& values, const Schema& schema,
                               Diagnostics& diagnostics, const std::string& valuesPath);

}  // namespace stvcc::schema
