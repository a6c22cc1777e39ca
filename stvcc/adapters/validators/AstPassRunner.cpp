// Running the validation and resolution passes over a program in order and stopping on their errors.
#include "stvcc/adapters/validators/AstPassRunner.h"

#include "stvcc/adapters/transformers/ReferenceResolutionPass.h"
#include "stvcc/adapters/validators/ConfigValidationPass.h"
#include "stvcc/adapters/validators/NameResolutionPass.h"
#include "stvcc/adapters/validators/SchemaConformancePass.h"
#include "stvcc/adapters/validators/StructureRulesPass.h"
#include "stvcc/adapters/validators/TypeCheckPass.h"

namespace stvcc::passes {

namespace {

// Runs the validation and resolution passes over one program in a fixed order and gathers their
// diagnostics in one list. The first three passes read the program as written and name resolution
// yields the symbol table; reference resolution then rewrites the program, and the type check
// reads the rewritten form. The main run adds the configuration-section pass and decides where to
// stop, while revalidation shares the first five passes and keeps just the errors. Program,
// symbols and diagnostics are moved from step to step, so a step must read the holder that owns
// them at that moment.
void append(Diagnostics& into, Diagnostics&& more) {
    into.insert(into.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// The first five passes, shared by the main run and the second validation.
struct FivePassOutcome {
    ast::Program program;
    SymbolTable symbols;
    Diagnostics diagnostics;
    bool referenceErrors = false;
};

FivePassOutcome runFirstFivePasses(ast::Program&& program, const schema::Schema& schema, bool strict,
                                   bool stopOnReferenceErrors, const schema::SchemaIndex* index = nullptr) {
    FivePassOutcome outcome;
    const SymbolTable empty;
    append(outcome.diagnostics, adapters::validators::SchemaConformancePass(index).validate(program, schema, &empty));
    append(outcome.diagnostics, adapters::validators::StructureRulesPass().validate(program, schema, &empty));
    {
        adapters::validators::NameResolutionPass nameResolution;
        append(outcome.diagnostics, nameResolution.validate(program, schema, &empty));
        // The table is moved out of the pass, which must not be asked for it again; the enclosing
        // block ends the pass's life at this point.
        outcome.symbols = std::move(nameResolution).takeSymbolTable();
    }
    Diagnostics resolved =
        adapters::transformers::ReferenceResolutionPass(index).transformInPlace(program, schema, outcome.symbols);
    // Tested before the list is moved away, and on this pass's own diagnostics, so an error from
    // an earlier pass does not count as a reference error.
    outcome.referenceErrors = hasErrors(resolved);
    append(outcome.diagnostics, std::move(resolved));
    // The parameter is moved-from after this line. The early return and the type check both rely
    // on the program already being in `outcome`.
    outcome.program = std::move(program);
    if (outcome.referenceErrors && stopOnReferenceErrors) {
        return outcome;
    }
    append(outcome.diagnostics,
           adapters::validators::TypeCheckPass(strict, index).validate(outcome.program, schema, &outcome.symbols));
    return outcome;
}

}  // namespace

const char* stopHeader(AstPassStop stop) {
    switch (stop) {
        case AstPassStop::ReferenceResolution: return "Reference resolution errors:";
        case AstPassStop::Validation: return "AST validation errors:";
        case AstPassStop::None: return "";
    }
    return "";
}

AstPassResult runAstPasses(const ast::Program& program, const schema::Schema& schema, const AstPassOptions& options) {
    // The explicit copy is a temporary, which selects the overload that rewrites in place; passing
    // `program` itself would call this function again without end.
    AstPassResult result = runAstPasses(ast::Program(program), schema, options);
    if (result.stop == AstPassStop::ReferenceResolution) {
        // Resolution may have rewritten part of the copy before failing, so the caller's untouched
        // program replaces it.
        result.program = program;
    }
    return result;
}

AstPassResult runAstPasses(ast::Program&& program, const schema::Schema& schema, const AstPassOptions& options) {
    const bool compile = options.mode == PassRunMode::Compile;
    const bool strict = compile ? options.strictVariableTypes : true;
    FivePassOutcome outcome = runFirstFivePasses(std::move(program), schema, strict, compile, options.schemaIndex);

    AstPassResult result;
    result.program = std::move(outcome.program);
    result.symbols = std::move(outcome.symbols);
    result.diagnostics = std::move(outcome.diagnostics);
    // Under this same condition the type check was skipped, so the configuration rules are skipped
    // too and the list ends with the resolution errors.
    if (compile && outcome.referenceErrors) {
        result.stop = AstPassStop::ReferenceResolution;
        return result;
    }
    append(result.diagnostics,
           adapters::validators::ConfigValidationPass().validate(result.program, schema, &result.symbols));
    // Looks at the whole list, so an error from schema conformance stops the run here just as one
    // from the last pass does.
    if (compile && hasErrors(result.diagnostics)) {
        result.stop = AstPassStop::Validation;
    }
    return result;
}

RevalidationResult revalidateGeneratedProgram(const ast::Program& program, const schema::Schema& schema,
                                              bool strictVariableTypes) {
    // Reference errors do not stop this run, so the type check still contributes its errors. No
    // index is handed over here.
    FivePassOutcome outcome = runFirstFivePasses(ast::Program(program), schema, strictVariableTypes, false);
    RevalidationResult result;
    result.program = std::move(outcome.program);
    result.symbols = std::move(outcome.symbols);
    for (const Diagnostic& diagnostic : outcome.diagnostics) {
        if (diagnostic.severity != Severity::Error) {
            continue;
        }
        // The message is wrapped and the code replaced; the spans are copied separately below so
        // the error still points into the program.
        Diagnostic internal(Severity::Error, diagCode(680),
                            "internal error in the configuration code generator: " + diagnostic.message,
                            DiagnosticCategory::Validation);
        internal.spans = diagnostic.spans;
        result.errors.push_back(std::move(internal));
    }
    return result;
}

ast::Program resolveReferences(const ast::Program& program, const schema::Schema& schema) {
    adapters::validators::NameResolutionPass nameResolution;
    nameResolution.validate(program, schema, nullptr);
    ast::Program resolved = program;
    adapters::transformers::ReferenceResolutionPass().transformInPlace(resolved, schema, nameResolution.symbolTable());
    return resolved;
}

}  // namespace stvcc::passes
