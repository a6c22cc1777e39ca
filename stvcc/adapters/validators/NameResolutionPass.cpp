// Declaring every name in the symbol table, refusing clashes and reserved names, finding undeclared ones.
#include "stvcc/adapters/validators/NameResolutionPass.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "stvcc/adapters/validators/ValidationDiagnostic.h"
#include "stvcc/ast/ImageLimits.h"

namespace stvcc::adapters::validators {

// Runs in a fixed order: the table is complete before the first chain is walked, so a step may
// refer to any declaration whatever its place in the program. Clearing the diagnostics and the
// table first lets one pass object check several programs. The table stays in the member
// afterwards for callers to read or take.
Diagnostics NameResolutionPass::validate(const ast::Program& program, const schema::Schema& schema,
                                         const SymbolTable* /*symbols*/) {
    m_schema = &schema;
    m_diagnostics.clear();
    m_symbolTable.clear();
    checkReservedNames(program);
    buildSymbolTable(program);
    for (const ast::Page& page : program.pages) {
        for (const ast::Chain& chain : page.chains) {
            validateChain(chain);
        }
    }
    return m_diagnostics;
}

// Reads m_schema without a null test, so validate must have set it first.
bool NameResolutionPass::isReservedLocalConstName(const std::string& name) const {
    return m_schema->localConsts.contains(name);
}

// Covers variables and constants only; configuration parameters get the same test, under their own
// code, while the table is built. A report here does not stop the declaration from being entered
// later.
void NameResolutionPass::checkReservedNames(const ast::Program& program) {
    for (const ast::VarDecl& var : program.vars) {
        if (isReservedLocalConstName(var.name)) {
            emitDiagnostic(Severity::Error, diagCode(106),
                           "Variable '" + var.name + "' conflicts with reserved localConst name", var.span);
        }
    }
    for (const ast::ConstDecl& constant : program.consts) {
        if (isReservedLocalConstName(constant.name)) {
            emitDiagnostic(Severity::Error, diagCode(106),
                           "Constant '" + constant.name + "' conflicts with reserved localConst name", constant.span);
        }
    }
}

// Callers look the name up first, so a clash is reported by them and does not reach this point.
// The limit test has to come before the cast below, which would otherwise cut a large index down
// to a wrong small one.
void NameResolutionPass::defineNumbered(const std::string& name, SymbolType type, std::size_t index,
                                        const std::string& kindText, const std::optional<Span>& span) {
    if (index >= ast::MAX_SYMBOL_INDICES) {
        m_diagnostics.push_back(ast::tooManyDefinitions(kindText, name, index, span));
        return;
    }
    m_symbolTable.define(name, type, static_cast<std::uint16_t>(index));
}

// All kinds share one set of names, and the earlier kind keeps a contested one: a script named
// like a variable is reported and the variable's entry stays. The order of the loops therefore
// decides which declaration gets the diagnostic.
void NameResolutionPass::buildSymbolTable(const ast::Program& program) {
    std::size_t index = 0;
    for (const ast::VarDecl& var : program.vars) {
        if (m_symbolTable.find(var.name)) {
            emitDiagnostic(Severity::Error, diagCode(101), "Duplicate variable definition: " + var.name, var.span);
        } else {
            defineNumbered(var.name, SymbolType::Global, index, "variable", var.span);
        }
        // The index follows the position in the declaration list, so a refused duplicate still
        // uses up its number: for a, a, b the table holds a as 0 and b as 2.
        ++index;
    }

    // Numbering restarts for each of constants and scripts, so a variable and a constant can both
    // have index 0; the symbol type tells them apart.
    index = 0;
    for (const ast::ConstDecl& constant : program.consts) {
        if (m_symbolTable.find(constant.name)) {
            emitDiagnostic(Severity::Error, diagCode(101), "Duplicate constant definition: " + constant.name,
                           constant.span);
        } else {
            defineNumbered(constant.name, SymbolType::Const, index, "constant", constant.span);
        }
        ++index;
    }
    // Constants the schema demands are added after the declared ones, and only when the name is
    // not yet in the table. With two declared constants, the first one added gets index 2. There
    // is no source text behind them, hence the empty span.
    for (const std::string& mandatory : m_schema->twsCompat.mandatoryConsts) {
        if (!m_symbolTable.find(mandatory)) {
            defineNumbered(mandatory, SymbolType::Const, index, "constant", std::nullopt);
            ++index;
        }
    }

    index = 0;
    for (const ast::ScriptDecl& script : program.scripts) {
        if (m_symbolTable.find(script.name)) {
            emitDiagnostic(Severity::Error, diagCode(101), "Duplicate script definition: " + script.name, script.span);
        } else {
            defineNumbered(script.name, SymbolType::Script, index, "script", script.span);
        }
        ++index;
    }

    // Since duplicates also count, the size of the variable list is the first free global number:
    // three declarations, one of them a duplicate, put the first parameter at 3.
    if (program.config) {
        // Parameters live in globals numbered after the program's own variables.
        index = program.vars.size();
        for (const ast::ParamDecl& param : program.config->params) {
            if (isReservedLocalConstName(param.symbol)) {
                emitDiagnostic(Severity::Error, diagCode(669),
                               "Parameter '" + param.symbol + "' conflicts with reserved localConst name", param.span);
                continue;
            }
            if (m_symbolTable.find(param.symbol)) {
                emitDiagnostic(Severity::Error, diagCode(669), "Parameter '" + param.symbol + "' is already declared",
                               param.span);
            } else {
                defineNumbered(param.symbol, SymbolType::Global, index, "variable", param.span);
            }
            ++index;
        }
    }

    // These entries take their number from the schema's id rather than from a running index.
    for (const auto& [constName, def] : m_schema->localConsts) {
        m_symbolTable.define(constName, SymbolType::LocalConst, static_cast<std::uint16_t>(def.id));
    }
}

void NameResolutionPass::validateChain(const ast::Chain& chain) {
    setupLocalConsts(chain.trigger);
    validateSteps(chain.steps);
}

// The pointer is reset first so that a chain with an unknown trigger does not inherit the names of
// the chain before it. It points into the schema's own trigger entry, not at a copy.
void NameResolutionPass::setupLocalConsts(const ast::Trigger& trigger) {
    m_implicitLocalConsts = nullptr;
    auto found = m_schema->triggers.find(trigger.event);
    if (found != m_schema->triggers.end()) {
        m_implicitLocalConsts = &found->second.implicitLocalConst;
    }
}

bool NameResolutionPass::isVisibleLocalConst(const std::string& name) const {
    if (m_schema->localConsts.contains(name)) {
        return true;
    }
    return m_implicitLocalConsts &&
           std::find(m_implicitLocalConsts->begin(), m_implicitLocalConsts->end(), name) != m_implicitLocalConsts->end();
}

void NameResolutionPass::validateSteps(const std::vector<ast::Step>& steps) {
    for (const ast::Step& step : steps) {
        validateStep(step);
    }
}

// Walks nested steps depth first through validateBranch and validateSteps, all under the local
// constants set up for the chain's trigger. A value carries no span of its own here, so problems
// are placed at the whole statement.
void NameResolutionPass::validateStep(const ast::Step& step) {
    for (const auto& [paramName, value] : step.params) {
        validateValue(value, step.location.statementSpan);
    }
    validateBranch(step.fields.thenBranch);
    validateBranch(step.fields.elseBranch);
}

void NameResolutionPass::validateBranch(const ast::OptionalBranch& branch) {
    if (branch) {
        if (const auto* steps = std::get_if<std::vector<ast::Step>>(&*branch)) {
            validateSteps(*steps);
        }
    }
}

// A name must exist with the kind the reference asks for: a variable x used as a constant gives
// "Unknown constant: x". Values that are neither references nor tuples pass without a check.
void NameResolutionPass::validateValue(const ast::Value& value, const std::optional<Span>& span) {
    if (const auto* ref = std::get_if<ast::Ref>(&value)) {
        const Symbol* symbol = m_symbolTable.find(ref->name);
        switch (ref->kind) {
            case ast::RefKind::Global:
                if (!symbol || symbol->type != SymbolType::Global) {
                    emitDiagnostic(Severity::Error, diagCode(101), "Unknown global variable: " + ref->name, span);
                }
                break;
            case ast::RefKind::Const:
                if (!symbol || symbol->type != SymbolType::Const) {
                    emitDiagnostic(Severity::Error, diagCode(101), "Unknown constant: " + ref->name, span);
                }
                break;
            case ast::RefKind::Script:
                if (!symbol || symbol->type != SymbolType::Script) {
                    emitDiagnostic(Severity::Error, diagCode(101), "Unknown script: " + ref->name, span);
                }
                break;
            // The table lookup is not used for this kind, because the names a trigger adds are not
            // entered in the table and are valid only within that trigger's chains.
            case ast::RefKind::LocalConst:
                if (!isVisibleLocalConst(ref->name)) {
                    emitDiagnostic(Severity::Error, diagCode(106),
                                   "LocalConst '" + ref->name + "' is not available from current trigger", span);
                }
                break;
        }
    } else if (const auto* tuple = std::get_if<std::vector<ast::ScalarValue>>(&value)) {
        // Each element is turned back into a full value so that references inside a tuple go
        // through the same kind checks.
        for (const ast::ScalarValue& element : *tuple) {
            validateValue(ast::scalarToValue(element), span);
        }
    }
}

void NameResolutionPass::emitDiagnostic(Severity severity, DiagnosticCode code, std::string message,
                                        const std::optional<Span>& span) {
    m_diagnostics.push_back(validationDiagnostic(severity, code, std::move(message), span));
}

}  // namespace stvcc::adapters::validators
