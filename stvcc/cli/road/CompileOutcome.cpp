// The compile road's steps: their report headers and activities, and the outcome's warnings.
#include "stvcc/cli/road/CompileOutcome.h"

#include "stvcc/adapters/validators/AstPassRunner.h"

namespace stvcc {

// Supplies the wording for each compile step and picks the warnings out of an outcome. One switch
// gives the header for a step's errors, the other a phrase for the work in progress. Neither has a
// default label, so compilers that warn about unhandled enumerators can point at a newly added
// step; the returns after the switches catch values outside the listed ones.
const char* stepHeader(CompileStep step) {
    switch (step) {
        case CompileStep::LoadSchema: return "Error loading schema:";
        case CompileStep::Parse: return "Parse error:";
        // This header and the next come from the pass runner, so their wording is changed there.
        case CompileStep::ReferenceResolution: return passes::stopHeader(passes::AstPassStop::ReferenceResolution);
        case CompileStep::AstValidation: return passes::stopHeader(passes::AstPassStop::Validation);
        case CompileStep::Configuration: return "Configuration errors:";
        case CompileStep::CfgValidation: return "CFG validation errors:";
        case CompileStep::ScriptCompilation: return "PAWN compilation errors:";
        case CompileStep::Linearization: return "Linearization errors:";
        case CompileStep::ImageEmission: return "Emitting errors:";
        // These steps yield an empty string, not null, so the result can be printed as it is.
        case CompileStep::LocalConsts:
        case CompileStep::Pruning: return "";
    }
    return "";
}

const char* stepActivity(CompileStep step) {
    switch (step) {
        case CompileStep::LoadSchema: return "loading the block schema";
        case CompileStep::LocalConsts: return "applying the local constants";
        case CompileStep::Parse: return "reading the program";
        case CompileStep::ReferenceResolution: return "resolving the program's references";
        case CompileStep::AstValidation: return "checking the program";
        case CompileStep::Configuration: return "lowering the configuration section";
        case CompileStep::Pruning: return "pruning unused declarations";
        case CompileStep::CfgValidation: return "lowering the program to its graph";
        case CompileStep::ScriptCompilation: return "compiling the scripts";
        case CompileStep::Linearization: return "linearizing the program";
        case CompileStep::ImageEmission: return "emitting the device image";
    }
    return "compiling the program";
}

// Returns copies in their original order and leaves the outcome untouched; without warnings the
// list is empty.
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
