// The configuration section as both editor documents write and read it.
#pragma once

#include <optional>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/ast/Program.h"
#include "stvcc/json/Document.h"
#include "stvcc/json/JsonWriter.h"

// meta.config: a program's configuration section as both editor documents carry it.
namespace stvcc::adapters::editor {

// The section's object: "scriptId" and "params" always; "tombstones" and "reservedRom" when not
// empty. Floats are written as the double of their shortest text (0.1 reads 0.1), an infinite or
// NaN float as null.
void writeConfig(json::JsonWriter& out, const ast::ConfigDecl& config);

// Strict reader: presence, JSON type and range of every member, no unknown members, no reserved
// ROM key twice. The first failure appends one error (511, 642, 667-670; category Editor) whose
// message is "meta.config" + JSON path + ": " + reason, and the result is empty.
std::optional<ast::ConfigDecl> configFromJson(const json::Value& config, std::vector<Diagnostic>& diagnostics);

}  // namespace stvcc::adapters::editor
