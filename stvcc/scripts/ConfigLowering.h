// Lowering a configured program into an ordinary one with its service module, beside its descriptor.
#pragma once

#include "stvcc/Diagnostic.h"
#include "stvcc/ast/Program.h"
#include "stvcc/schema/Schema.h"
#include "stvcc/scripts/ConfigDescriptor.h"

namespace stvcc::config {

struct LoweredProgram {
    // The input with its configuration section made ordinary program: a copy of the input when
    // there was nothing to lower. Not to be used when `diagnostics` holds anything.
    ast::Program program;
    // Empty when the input has no configuration section.
    ConfigDescriptor descriptor;
    // Empty on success; otherwise one error: 678 (descriptor too large) or 680 (a fault of the
    // generated code).
    Diagnostics diagnostics;
};

// Turns a validated program with a configuration section into an ordinary program: one global
// variable per parameter, the service module with its generated init and setter scripts, and
// every chain of the program held at its start until the parameters are loaded. The descriptor
// comes beside it. A fault of the generator is an error 680; only memory that runs out throws
// (std::bad_alloc).
LoweredProgram lower(const ast::Program& program, const schema::Schema& schema);

}  // namespace stvcc::config
