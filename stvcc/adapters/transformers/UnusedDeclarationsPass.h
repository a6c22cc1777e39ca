// UnusedDeclarationsPass: drops the globals, constants and scripts that nothing uses.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "stvcc/ast/Program.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::adapters::transformers {

// Removes the global variables, constants and scripts that no chain parameter and no script text
// uses, so they take no room in the device image. Script includes are followed on disk.
class UnusedDeclarationsPass {
public:
    using FileReadCallback = std::function<void(const std::string& path)>;

    // `onFileRead` (may be empty) hears the path of every include file opened.
    void prune(ast::Program& program, const schema::Schema& schema, const std::vector<std::string>& includeDirs,
               const FileReadCallback& onFileRead) const;
};

}  // namespace stvcc::adapters::transformers
