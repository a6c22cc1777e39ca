// IAstTransformer: a pass that returns a rewritten copy of the program.
#pragma once

#include "stvcc/SymbolTable.h"
#include "stvcc/ast/Program.h"
#include "stvcc/ports/transformers/ITransformer.h"
#include "stvcc/ports/transformers/TransformResult.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::ports::transformers {

// A pass that returns a rewritten copy of the program; the input stays unchanged.
class IAstTransformer : public ITransformer {
public:
    virtual TransformResult transform(const ast::Program& program, const schema::Schema& schema,
                                      const SymbolTable& symbols) = 0;
};

}  // namespace stvcc::ports::transformers
