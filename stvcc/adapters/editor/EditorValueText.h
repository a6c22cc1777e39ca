// Parameter values and reference hints written straight to a document's text.
#pragma once

#include <set>
#include <string>

#include "stvcc/adapters/editor/EditorJson.h"
#include "stvcc/ast/Program.h"
#include "stvcc/json/JsonWriter.h"

// Parameter values and reference hints written straight to a document's text.
namespace stvcc::adapters::editor {

// A parameter's value: references by name (their kind goes to "referenceHints"), floats widened
// to double as they are, so the text shows the double's digits (0.1 reads 0.10000000149011612).
void writeAstValue(json::JsonWriter& out, const ast::Value& value);

// One member per parameter, each value as writeAstValue writes it.
void writeParamValues(json::JsonWriter& out, const ast::ParamMap& params);

// writeParamValues' object with {"quoted": true} under "x-format:<name>" for the literal strings
// of the parameters isQuotedTextParam names, all in key order; a mark replaces a parameter of its
// own name.
void writeParams(json::JsonWriter& out, const ast::ParamMap& params);

// The member "referenceHints": one hint {"kind", "name"} per parameter holding a single reference,
// but none for a constant of `inlinedConsts`; nothing when no hint is left.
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
