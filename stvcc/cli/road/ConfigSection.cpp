// Lowering a program's configuration section and proving the generated program with the AST passes.
#include "stvcc/cli/road/ConfigSection.h"

#include "stvcc/adapters/validators/AstPassRunner.h"
#include "stvcc/cli/road/StepNormalization.h"
#include "stvcc/scripts/ConfigLowering.h"

using Outcome = stvcc::Result<LoweredConfigSection, stvcc::Diagnostics>;

Outcome lowerConfigSection(const stvcc::ast::Program& program, const stvcc::schema::Schema& schema, bool strictTypes) {
    stvcc::config::LoweredProgram lowered = stvcc::config::lower(program, schema);
    if (!lowered.diagnostics.empty()) return Outcome::fail(std::move(lowered.diagnostics));
    // The barrier's loop ends in a goto-only step, which costs an action unless folded.
    normalizeTwcAst(lowered.program);
    stvcc::passes::RevalidationResult checked =
        stvcc::passes::revalidateGeneratedProgram(lowered.program, schema, strictTypes);
    if (!checked.errors.empty()) return Outcome::fail(std::move(checked.errors));
    return Outcome::ok(
        LoweredConfigSection{std::move(checked.program), std::move(checked.symbols), std::move(lowered.descriptor)});
}
