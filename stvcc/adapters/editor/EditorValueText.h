// Parameter values and reference hints written straight to a document's text.
#pragma once

#include <set>
#include <string>

#include "stvcc/adapters/editor/EditorJson.h"
#include "stvcc/ast/Program.h"
#include "stvcc/json/JsonWriter.h"

// Parameter values and reference hints written straight to a document's text, as the JSON pieces
// of EditorJson.h and ReferenceHints.h hold them.
namespace stvcc::adapters::editor {

// A value the JSON pieces built (a document's "meta"), written as the library writes it.
void writeLibraryValue(json::JsonWriter& out, const Json& value);

// astValueToJson's value.
void writeAstValue(json::JsonWriter& out, const ast::Value& value);

// paramValuesToJson's object.
void writeParamValues(json::JsonWriter& out, const ast::ParamMap& params);

// paramsToJson's object: the values and the quoting marks of the literal texts, in key order.
void writeParams(json::JsonWriter& out, const ast::ParamMap& params);

// The member "referenceHints" writeReferenceHints adds, without the hints that
// removeInlinedReferenceHints drops for `inlinedConsts`; nothing when no hint is left.
void writeKeptReferenceHints(json::JsonWriter& out, const ast::ParamMap& params, const std::set<std::string>& inlinedConsts);

// A step's "block" object: "name", the kept "referenceHints" and "value" (writeParams, only when
// the step has parameters).
void writeBlock(json::JsonWriter& out, const ast::Step& step, const std::set<std::string>& inlinedConsts);

// The "block" of a goto element: {"name": "goto", "value": {"target": target}}.
void writeGotoBlock(json::JsonWriter& out, const std::string& target);

// A chain's trigger object: "event", the parameters as direct members but those with reserved
// names, "x-ui" (`editorId` and the trigger's position) and the kept "referenceHints", in key
// order.
void writeTrigger(json::JsonWriter& out, const ast::Trigger& trigger, const std::string& editorId,
                  const std::set<std::string>& inlinedConsts);

// An element's "x-ui": {"id", "position": {"x", "y"}}, the position only when `placement` has
// both coordinates.
void writeXui(json::JsonWriter& out, const std::string& id, const ast::UiMetadata* placement);

}  // namespace stvcc::adapters::editor
