// Declares the decoders of the field arrays of tw_project.json and their nesting bound.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "qorcc/domain/Diagnostic.h"
#include "qorcc/domain/Project.h"

namespace qorcc::infrastructure {

// Deeper "nestedFields" are reported and not read: each level costs the decoder, the
// validation and the generator a level of recursion.
inline constexpr int kMaxFieldNesting = 32;

// Appends one field per element of a JSON array ("configFields", "liveData.fields",
// "archive.fields", "nestedFields"); `path` names the array in messages.
void decodeFields(const nlohmann::json& value, std::vector<domain::ConfigField>& fields,
                  std::vector<domain::Diagnostic>& diagnostics, const std::string& path);

// Sets the field's default from the kind of the JSON value; null and objects leave it.
void decodeDefault(const nlohmann::json& value, domain::ConfigField& field);

// A text in one ("en") or several languages.
domain::LocalizedText decodeLocalized(const nlohmann::json& value);

}  // namespace qorcc::infrastructure
