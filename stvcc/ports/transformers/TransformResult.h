// TransformResult: a rewritten program and the diagnostics its rewrite found.
#pragma once

#include "stvcc/Diagnostic.h"
#include "stvcc/ast/Program.h"

namespace stvcc::ports::transformers {

// The rewritten program and what the rewrite found, in the order found.
struct TransformResult {
    ast::Program program;
    Diagnostics diagnostics;
};

}  // namespace stvcc::ports::transformers
