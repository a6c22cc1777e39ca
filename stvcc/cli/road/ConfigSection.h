// A program's configuration section lowered to the generated program and checked.
#pragma once

#include "stvcc/Diagnostic.h"
#include "stvcc/Result.h"
#include "stvcc/SymbolTable.h"
#include "stvcc/ast/Program.h"
#include "stvcc/schema/Schema.h"
#include "stvcc/scripts/ConfigDescriptor.h"

struct LoweredConfigSection {
    // The generated program after reference resolution, and its symbols.
    stvcc::ast::Program program;
    stvcc::SymbolTable symbols;
    stvcc::config::ConfigDescriptor descriptor;
};

// Lowers a program's configuration section, folds the generated goto-only steps and proves the
// generated program with the first five AST passes. The errors to report under "Configuration
// errors:" otherwise: the lowering's own (678, 680), or every error of the passes as an internal
// error 680 (their warnings are the generator's business and are dropped). `strictTypes` is false
// with --ignore-type-errors.
stvcc::Result<LoweredConfigSection, stvcc::Diagnostics> lowerConfigSection(const stvcc::ast::Program& program,
                                                                           const stvcc::schema::Schema& schema,
                                                                           bool strictTypes);
