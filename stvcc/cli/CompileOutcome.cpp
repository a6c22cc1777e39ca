/*
 * Supplies the heading under which a failed compile step is reported, and picks the warnings out
 * of an outcome's diagnostics for a run that succeeded.
 */
#include "stvcc/cli/CompileOutcome.h"

#include "stvcc/adapters/validators/AstPassRunner.h"

namespace stvcc {

const char* stepHeader(CompileStep step) {
    switch (step) {
        case CompileStep::LoadSchema: return "Error loading schema:";
        case CompileStep::Parse: return "Parse error:";
        // The two steps of the AST passes take their headings from the pass runner, so the wording
        // is kept in one place.
        case CompileStep::ReferenceResolution: return passes::stopHeader(passes::AstPassStop::ReferenceResolution);
        case CompileStep::AstValidation: return passes::stopHeader(passes::AstPassStop::Validation);
        case CompileStep::Configuration: return "Configuration errors:";
        case CompileStep::CfgValidation: return "CFG validation errors:";
        case CompileStep::ScriptCompilation: return "PAWN compilation errors:";
        case CompileStep::Linearization: return "Linearization errors:";
        case CompileStep::ImageEmission: return "Emitting errors:";
        // These steps have no heading of their own and yield an empty string, not a null pointer.
        case CompileStep::LocalConsts:
        case CompileStep::Pruning: return "";
    }
    return "";
}

// Returns copies in their original order; diagnostics of another severity are left out.
Diagnostics CompileOutcome::warnings() const {
    Diagnostics out;
    for (const Diagnostic& diagnostic : diagnostics) {
        if (diagnostic.severity == Severity::Warning) {
            out.push_back(diagnostic);
        }
    }
    return out;
}

}  // namespace stvcc
