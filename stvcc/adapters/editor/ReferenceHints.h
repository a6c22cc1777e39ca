// The reference hints of the editor documents: which parameters hold references.
#pragma once

#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "stvcc/ast/Program.h"
#include "stvcc/json/Document.h"

// "referenceHints": what tells a parameter holding a reference from one holding a plain string,
// in both editor documents.
namespace stvcc::adapters::editor {

// One hint {"kind", "name"} per parameter holding a single reference, stored as
// target["referenceHints"]; nothing is added when no parameter holds one.
void writeReferenceHints(nlohmann::json& target, const ast::ParamMap& params);

// Turns each hinted parameter whose string equals the hint's name into a reference of the hinted
// kind. A hint of an existing parameter with a kind outside 0..3, or of the wrong shape, throws
// DocumentShapeError (a std::invalid_argument; "invalid reference hint kind" for the kind) at
// `path` + ".referenceHints.<key>"; hints of missing parameters are not looked at.
void readReferenceHints(const json::Value& source, ast::ParamMap& params, const std::string& path = {});

// Drops, anywhere below `node`, the constant hints (kind 1) naming one of `inlinedConsts`, and
// every "referenceHints" object left empty by that.
void removeInlinedReferenceHints(nlohmann::json& node, const std::set<std::string>& inlinedConsts);

}  // namespace stvcc::adapters::editor
