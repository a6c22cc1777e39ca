#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "stvcc/ast/Program.h"
#include "stvcc/schema/Schema.h"

// Which parameters the schema declares as floats: a document cannot tell 2.0 from 2 (a JavaScript
// peer writes both as 2), so only the field's type keeps such a value a float.
namespace stvcc::adapters::editor {

// The field of a block, or of a trigger (its repeated field included); none when unknown.
const schema::ParamDef* blockFieldDef(const schema::Schema& schema, const std::string& block, const std::string& field);
const schema::ParamDef* triggerFieldDef(const schema::Schema& schema, const std::string& event,
                                        const std::string& field);

// A field of type "float", or a "value" field that accepts floats and no integers.
bool takesFloatOnly(const schema::ParamDef* def);

// An integral number of a block's "value" (an object's members, or a single value for "value")
// that was read as an integer becomes a float again where the block's field takes floats only.
void restoreFloatFields(const schema::Schema& schema, const std::string& blockName, const nlohmann::json& blockValue,
                        ast::ParamMap& params);

}  // namespace stvcc::adapters::editor
