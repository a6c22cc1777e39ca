// The kinds of the references in a list, given back after an editor document wrote them as names.
#pragma once

#include "stvcc/ast/Program.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::adapters::editor {

// A list of references travels in an editor document as bare names, so a reader makes every
// element a global reference. Gives each such element the kind its name has in the program:
// a local constant of the schema (or of the chain's trigger), else a declared constant, script or
// variable. Names the program does not know stay global references.
void restoreListReferenceKinds(ast::Program& program, const schema::Schema& schema);

}  // namespace stvcc::adapters::editor
