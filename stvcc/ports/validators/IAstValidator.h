// IAstValidator: a pass that checks a program and reports without changing it.
#pragma once

#include "stvcc/Diagnostic.h"
#include "stvcc/SymbolTable.h"
#include "stvcc/ast/Program.h"
#include "stvcc/ports/validators/IValidator.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::ports::validators {

// A pass that checks a program and reports; it never changes the program.
class IAstValidator : public IValidator {
public:
    // `symbols` may be null; each pass says whether it reads it.
    virtual Diagnostics validate(const ast::Program& program, const schema::Schema& schema,
                                 const SymbolTable* symbols) = 0;
};

}  // namespace stvcc::ports::validators
