// runAstPasses: the program passes in their order, their modes, options and where a run stops.
#pragma once

#include "stvcc/Diagnostic.h"
#include "stvcc/SymbolTable.h"
#include "stvcc/ast/Program.h"
#include "stvcc/schema/Schema.h"
#include "stvcc/schema/SchemaIndex.h"

namespace stvcc::passes {

enum class PassRunMode {
    // Stops after reference resolution on an error of its own, and after the six passes on any error.
    Compile,
    // Runs all six passes without stopping; the type check is always strict.
    Server,
};

struct AstPassOptions {
    PassRunMode mode = PassRunMode::Compile;
    // False (compile only) downgrades data-type mismatches of referenced variables to warnings.
    bool strictVariableTypes = true;
    // One already built for the schema, shared by the passes; each builds its own without.
    const schema::SchemaIndex* schemaIndex = nullptr;
};

enum class AstPassStop { None, ReferenceResolution, Validation };

struct AstPassResult {
    // The program reference resolution returned; the input program when the run stopped there.
    ast::Program program;
    SymbolTable symbols;
    // Every pass's diagnostics, in pass order.
    Diagnostics diagnostics;
    AstPassStop stop = AstPassStop::None;

    bool succeeded() const { return stop == AstPassStop::None && !hasErrors(diagnostics); }
};

// The header a stopped run prints its diagnostics under; empty for AstPassStop::None.
const char* stopHeader(AstPassStop stop);

// Schema conformance, structure rules, name resolution, reference resolution, type check and
// configuration-section rules, in this order.
AstPassResult runAstPasses(const ast::Program& program, const schema::Schema& schema,
                           const AstPassOptions& options = {});
// The same on a program handed over, which reference resolution rewrites in place rather than
// copying; a run stopped by reference resolution returns it as far as resolution got.
AstPassResult runAstPasses(ast::Program&& program, const schema::Schema& schema, const AstPassOptions& options = {});

struct RevalidationResult {
    ast::Program program;
    SymbolTable symbols;
    // One code-680 error per error of the repeated passes; warnings are dropped.
    Diagnostics errors;
};

// Validates again a program that the configuration generator extended: the first five passes.
// Any error there is the generator's fault and is reported as an internal error.
RevalidationResult revalidateGeneratedProgram(const ast::Program& program, const schema::Schema& schema,
                                              bool strictVariableTypes);

// Name resolution and reference resolution only, diagnostics ignored: the program as the back end
// would see it, for comparing images.
ast::Program resolveReferences(const ast::Program& program, const schema::Schema& schema);

}  // namespace stvcc::passes
