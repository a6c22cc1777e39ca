// The reference hints of the editor documents: which parameters hold references.
#pragma once

#include <string>

#include "stvcc/ast/Program.h"
#include "stvcc/json/Document.h"

// "referenceHints": what tells a parameter holding a reference from one holding a plain string,
// in both editor documents. EditorValueText.h writes them.
namespace stvcc::adapters::editor {

// Turns each hinted parameter whose string equals the hint's name into a reference of the hinted
// kind. A hint of an existing parameter with a kind outside 0..3, or of the wrong shape, throws
// DocumentShapeError (a std::invalid_argument; "invalid reference hint kind" for the kind) at
// `path` + ".referenceHints.<key>"; hints of missing parameters are not looked at.
void readReferenceHints(const json::Value& source, ast::ParamMap& params, const std::string& path = {});

}  // namespace stvcc::adapters::editor
