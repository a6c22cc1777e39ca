// How the editor profile (the block schema as the editor draws it) is written as a result.
#pragma once

#include <string>

#include "stvcc/json/JsonWriter.h"
#include "stvcc/schema/ParamDef.h"
#include "stvcc/server/ServiceRecords.h"

namespace stvcc::server {

// "getEditorProfile": the graph constraints and kinds, the versions and, when a schema is held,
// its blocks, triggers, enumerations and categories (an empty map written as null).
void writeEditorProfileResult(json::JsonWriter& out, const EditorProfile& profile);

// One parameter definition as the editor's forms read it; a field that takes references without
// naming their kinds gets the three the editor offers ("global", "const", "localConst"). A
// trigger's repeated field also names its `prefix`.
void writeParamDef(json::JsonWriter& out, const schema::ParamDef& param, const std::string* prefix = nullptr);

}  // namespace stvcc::server
