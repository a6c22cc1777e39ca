#pragma once

#include <set>
#include <string>

#include "stvcc/adapters/editor/JsonTextWriter.h"
#include "stvcc/ast/Program.h"

// Parameter values and reference hints written straight to a document's text, as the JSON pieces
// of EditorJson.h and ReferenceHints.h hold them.
namespace stvcc::adapters::editor {

// astValueToJson's value.
void writeAstValue(JsonTextWriter& out, const ast::Value& value);

// paramValuesToJson's object.
void writeParamValues(JsonTextWriter& out, const ast::ParamMap& params);

// paramsToJson's object: the values and the quoting marks of the literal texts, in key order.
void writeParams(JsonTextWriter& out, const ast::ParamMap& params);

// The member "referenceHints" writeReferenceHints adds, without the hints that
// removeInlinedReferenceHints drops for `inlinedConsts`; nothing when no hint is left.
void writeKeptReferenceHints(JsonTextWriter& out, const ast::ParamMap& params, const std::set<std::string>& inlinedConsts);

}  // namespace stvcc::adapters::editor
