// Configuration lowering: parameter variables, the service module, generated scripts and held chains.
#include "stvcc/scripts/ConfigLowering.h"

#include <algorithm>
#include <exception>
#include <new>

#include "stvcc/config/ParamTypeNames.h"
#include "stvcc/scripts/ConfigScripts.h"
#include "stvcc/scripts/ServiceModuleText.h"
#include "stvcc/twc/TwcParser.h"

namespace stvcc::config {

namespace {

// Rewrites a program that has a configuration section into one without it, in which ordinary
// variables, scripts and chains do the work. lower copies the input, and lowerSection edits that
// copy: it makes the descriptor, parses the generated service module, merges its parts and puts
// its barrier steps at the head of the user's chains. Faults are added to the result's
// diagnostics. Some stops come when the copy is already partly changed, so check the diagnostics
// before using the program.
constexpr const char* INTERNAL_ERROR = "internal error in the configuration code generator: ";

void fail(LoweredProgram& result, const ast::ConfigDecl& section, const std::string& message) {
    Diagnostic error(Severity::Error, 680, INTERNAL_ERROR + message, DiagnosticCategory::Validation);
    if (section.span) error.spans.push_back(*section.span);
    result.diagnostics.push_back(std::move(error));
}

template <typename T>
void appendAll(std::vector<T>& into, const std::vector<T>& more) {
    into.insert(into.end(), more.begin(), more.end());
}

void lowerSection(LoweredProgram& result, const ast::Program& input, const ast::ConfigDecl& section,
                  const schema::Schema& schema) {
    result.descriptor = describe(input);
    // This fault belongs to the user's section, so it keeps its own code 678 and does not go
    // through fail.
    if (auto tooLarge = descriptorLimitError(result.descriptor, section)) {
        result.diagnostics.push_back(std::move(*tooLarge));
        return;
    }

    twc::TwcParser parser;
    auto parsed = parser.parse(serviceModuleText(section), schema, nullptr, "");
    if (!parsed.isOk()) {
        const Diagnostics& errors = parsed.error();
        fail(result, section, "the service module does not parse: " + (errors.empty() ? "" : errors.front().message));
        return;
    }
    ast::Program module = std::move(parsed.value());

    ast::Program& program = result.program;
    // The section reference points into the input, not into this copy, so it stays valid after the
    // reset.
    program.config.reset();
    program.version = 6;
    for (const ast::ParamDecl& param : section.params) {
        ast::VarDecl variable;
        variable.name = param.symbol;
        variable.type = paramGlobalType(param.type);
        variable.init = param.defaultValue;
        variable.span = param.span;
        program.vars.push_back(std::move(variable));
    }
    // The parsed module supplies the declarations of these two scripts; their code is replaced by
    // source made for this section. The setter receives the same tag that the settings commands
    // carry.
    for (ast::ScriptDecl& script : module.scripts) {
        if (script.name == INIT_SCRIPT) script.code = initScriptSource(section);
        if (script.name == SETTER_SCRIPT) script.code = setterScriptSource(section, result.descriptor.schemaTag);
    }
    appendAll(program.vars, module.vars);
    appendAll(program.consts, module.consts);
    appendAll(program.scripts, module.scripts);

    if (module.pages.size() != 1) {
        fail(result, section, "the service module has no page of its own");
        return;
    }
    ast::Page& page = module.pages.front();
    const auto barrier = std::find_if(page.chains.begin(), page.chains.end(),
                                      [](const ast::Chain& chain) { return chain.name == BARRIER_CHAIN; });
    if (barrier == page.chains.end()) {
        fail(result, section, "the service module has no barrier");
        return;
    }
    // A copy is needed because erasing the chain destroys its steps, and they are still to be
    // inserted into each user chain.
    const std::vector<ast::Step> barrierSteps = barrier->steps;
    page.chains.erase(barrier);

    for (ast::Page& userPage : program.pages) {
        for (ast::Chain& chain : userPage.chains) {
            // Drawn edges name the steps they join; steps put in front would join nothing.
            if (!chain.edges.empty()) {
                fail(result, section, "chain '" + chain.name + "' is given as canvas edges");
                return;
            }
            chain.steps.insert(chain.steps.begin(), barrierSteps.begin(), barrierSteps.end());
        }
    }
    // Added only after the loop, so the module's own chains do not get the barrier steps.
    program.pages.push_back(std::move(page));
}

}  // namespace

LoweredProgram lower(const ast::Program& program, const schema::Schema& schema) {
    LoweredProgram result;
    result.program = program;
    if (!program.config) return result;
    const ast::ConfigDecl& section = *program.config;
    try {
        // std::bad_alloc derives from std::exception, so its handler must stay first for it to
        // pass through.
        lowerSection(result, program, section, schema);
    } catch (const std::bad_alloc&) {
        throw;  // the run's, not the generator's
    } catch (const std::exception& fault) {
        // The generator's own fault, never the user's: reported as one, not as a crash.
        result.diagnostics.clear();
        // With the earlier diagnostics cleared, this one stands alone in the result.
        fail(result, section, fault.what());
    }
    return result;
}

}  // namespace stvcc::config
