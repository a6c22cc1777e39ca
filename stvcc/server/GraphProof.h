// A graph a parse method wrote, read back and held against the program it was written from.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "stvcc/Diagnostic.h"
#include "stvcc/ast/Program.h"
#include "stvcc/schema/Schema.h"
#include "stvcc/server/GraphDocumentReader.h"

namespace stvcc::server {

// Written graphs that do not read back to their program's image.
inline constexpr int GRAPH_READ_BACK_CODE = 721;

// Reads `graphText` back as the print methods read the editor's documents and compares the image
// of what it holds with the image of `program`, chain by chain. Empty when they are equal; else
// one error per chain that does not come back (or one for the whole program when the document
// does not read, or its declarations differ), each naming the chain. `program` is given up to its
// image; only a difference asks `programAgain` for it once more (none: the difference unworded).
Diagnostics proveWrittenGraph(ast::Program&& program, GraphDocument document, const std::string& graphText,
                              const schema::Schema& schema,
                              const std::function<std::optional<ast::Program>()>& programAgain);

}  // namespace stvcc::server
