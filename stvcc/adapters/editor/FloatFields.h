// Which numbers of a document a schema field takes as floats.
#pragma once

#include <string>

#include "stvcc/adapters/editor/EditorGraphDocument.h"
#include "stvcc/schema/Schema.h"

// What the schema's fields take of a document's numbers: the float-kind rule reads 2.0 as a float
// where the field takes floats, and every number as one where it takes nothing else (a
// JavaScript peer writes 2.0 as 2).
namespace stvcc::adapters::editor {

// The field of a block, or of a trigger (its repeated field included); none when unknown.
const schema::ParamDef* blockFieldDef(const schema::Schema& schema, const std::string& block, const std::string& field);
const schema::ParamDef* triggerFieldDef(const schema::Schema& schema, const std::string& event,
                                        const std::string& field);

// FloatOnly for a field of type "float" or a "value" field that accepts floats and no integers;
// IntegerOnly where the type check refuses a float; Either for the rest, a field the schema does
// not describe included.
NumberField numberFieldOf(const schema::ParamDef* def);

// numberFieldOf for each parameter of a step of `block`, or of a trigger of `event`. The schema
// must outlive the result.
NumberFieldOf blockNumberFields(const schema::Schema& schema, std::string block);
NumberFieldOf triggerNumberFields(const schema::Schema& schema, std::string event);

}  // namespace stvcc::adapters::editor
