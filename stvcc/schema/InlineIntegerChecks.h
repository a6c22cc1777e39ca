// Checks of values given for fields that take only an inline integer, against the field's range.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "stvcc/Diagnostic.h"
#include "stvcc/json/Document.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::schema {

// "inline integer is outside the schema range" when the value is below `min` or above `max`.
std::optional<std::string> inlineIntegerError(std::int64_t value, const ParamDef& def);

// Checks a JSON value given for a field that takes only an inline integer; on a fault appends a
// 104 diagnostic starting with `label` and ": " and returns false.
bool validateInlineIntegerJson(const nlohmann::json& json, const ParamDef& def, const std::string& label,
                               Diagnostics& diagnostics);

// Checks every integer-only "value" field of one block's field values (an editor document's, at
// `valuesPath` there): each diagnostic's path is that of the member it refuses.
void validateInlineBlockValues(const std::string& blockName, const json::Value& values, const Schema& schema,
                               Diagnostics& diagnostics, const std::string& valuesPath);

}  // namespace stvcc::schema
