// Schema conformance: known triggers and blocks, known and required parameters, else branches, domains.
#include "stvcc/adapters/validators/SchemaConformancePass.h"

#include "stvcc/TextHash.h"
#include "stvcc/adapters/validators/ValidationDiagnostic.h"

namespace stvcc::adapters::validators {

namespace {

// Whether a step or trigger gives a parameter: a step has a handful, so a scan that compares
// lengths first beats the map's binary search of string comparisons.
bool hasParam(const ast::ParamMap& params, std::string_view name) {
    // Eight entries are still scanned, nine go to the container's own lookup; the answer is the
    // same either way.
    if (params.size() > 8) {
        return params.contains(name);
    }
    for (const auto& [key, value] : params) {
        if (sameText(key, name)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The index is started before the first lookup and finished after the last one, since the methods
// below reach the schema's definitions through it. Both domain strings are cleared so that a
// second run does not compare its chains with those of an earlier program.
Diagnostics SchemaConformancePass::validate(const ast::Program& program, const schema::Schema& schema,
                                            const SymbolTable* /*symbols*/) {
    m_schema = &schema;
    m_index.start(schema);
    m_diagnostics.clear();
    m_firstDomain.clear();
    m_currentDomain.clear();
    for (const ast::Page& page : program.pages) {
        for (const ast::Chain& chain : page.chains) {
            validateChain(chain);
        }
    }
    m_index.finish();
    return m_diagnostics;
}

// Sets the domain that the steps of this chain are measured against, so it has to run before
// validateStep. A missing or unknown trigger leaves it empty, which turns the domain comparison
// off for the chain, while its steps are still checked for everything else.
void SchemaConformancePass::validateChain(const ast::Chain& chain) {
    m_currentDomain.clear();
    if (!chain.trigger.event.empty()) {
        if (const schema::TriggerDef* trigger = m_index->trigger(chain.trigger.event)) {
            m_currentDomain = trigger->opcodeDomain;
        }
    }
    if (!m_currentDomain.empty()) {
        // The first chain with a domain fixes it for the program. With domains A, none, B, A, only
        // the third chain is reported. Its own steps are then compared with B, so blocks that suit
        // their trigger do not add further errors.
        if (m_firstDomain.empty()) {
            m_firstDomain = m_currentDomain;
        } else if (m_firstDomain != m_currentDomain) {
            emitDiagnostic(Severity::Error, diagCode(104),
                           "Cannot mix '" + m_firstDomain + "' and '" + m_currentDomain +
                               "' execution domains in one program",
                           chain.span);
        }
    }
    validateTrigger(chain.trigger, chain.span);
    for (const ast::Step& step : chain.steps) {
        validateStep(step);
    }
}

// An empty event gives a warning and an unknown one an error; both end the check here, as there is
// no definition to compare the parameters with.
void SchemaConformancePass::validateTrigger(const ast::Trigger& trigger, const std::optional<Span>& chainSpan) {
    if (trigger.event.empty()) {
        emitDiagnostic(Severity::Warning, diagCode(102), "Chain has no trigger (free segment) \u2014 will not compile",
                       chainSpan);
        return;
    }
    const schema::TriggerDef* found = m_index->trigger(trigger.event);
    if (found == nullptr) {
        emitDiagnostic(Severity::Error, diagCode(102), "Unknown trigger: " + trigger.event, trigger.span);
        return;
    }
    const schema::TriggerDef& def = *found;
    for (const auto& [paramName, value] : trigger.params) {
        if (m_index->field(def.fields, paramName) != nullptr) {
            continue;
        }
        // A name missing from the fixed fields is still accepted when the trigger has a variadic
        // field and the name yields an index of at least 1 for its prefix.
        if (def.variadicField && schema::getVariadicIndex(paramName, def.variadicField->prefix) >= 1) {
            continue;
        }
        emitDiagnostic(Severity::Error, diagCode(103),
                       "Unknown trigger parameter '" + paramName + "' for trigger '" + trigger.event + "'",
                       trigger.span);
    }
    validateRequiredParams(trigger.params, def.fields, "trigger", trigger.event, trigger.span);
}

// Checks one step and, through validateBranch, everything nested in it. For a nop or an unknown
// block it returns early, so neither the parameters nor the branches of such a step are visited.
void SchemaConformancePass::validateStep(const ast::Step& step) {
    if (step.blockName == "nop") {
        return;
    }
    const std::optional<Span>& span = step.location.statementSpan;
    const schema::BlockDef* found = m_index->block(step.blockName);
    if (found == nullptr) {
        emitDiagnostic(Severity::Error, diagCode(102), "Unknown block: " + step.blockName, span);
        return;
    }
    const schema::BlockDef& def = *found;
    // Blocks marked skipInBinary are exempt and may appear in a chain of any domain.
    if (!m_currentDomain.empty() && !def.skipInBinary && def.opcodeDomain != m_currentDomain) {
        emitDiagnostic(Severity::Error, diagCode(104),
                       "Block '" + step.blockName + "' belongs to '" + def.opcodeDomain + "', but this chain uses the '" +
                           m_currentDomain + "' execution domain",
                       span);
    }
    validateParams(step.params, def, step.blockName, span);
    if (step.fields.thenBranch) {
        validateBranch(*step.fields.thenBranch);
    }
    if (step.fields.elseBranch) {
        if (!def.hasElseBranch) {
            emitDiagnostic(Severity::Error, diagCode(103), "Block '" + step.blockName + "' does not support else branch",
                           span);
        }
        // The branch is walked even when the block does not allow one, so errors inside it are
        // reported in the same run.
        validateBranch(*step.fields.elseBranch);
    }
}

// Works in both directions: first the given names are looked up in the schema, then the schema's
// fields are looked up among the given names.
void SchemaConformancePass::validateParams(const ast::ParamMap& params, const schema::BlockDef& def,
                                           const std::string& blockName, const std::optional<Span>& span) {
    for (const auto& [paramName, value] : params) {
        if (m_index->field(def.fields, paramName) == nullptr) {
            emitDiagnostic(Severity::Error, diagCode(103),
                           "Unknown parameter '" + paramName + "' for block '" + blockName + "'", span);
        }
    }
    validateRequiredParams(params, def.fields, "block", blockName, span);
}

// Shared by triggers and blocks; kind and name only shape the message. A field's requires_ list
// counts only when the field itself is given: if a requires b, then a alone is an error, while
// giving neither is fine unless one of them is required.
void SchemaConformancePass::validateRequiredParams(const ast::ParamMap& params,
                                                   const std::map<std::string, schema::ParamDef>& fields,
                                                   const char* kind, const std::string& name,
                                                   const std::optional<Span>& span) {
    // A lambda, so the text is put together only when there is something to report.
    auto context = [&] { return std::string(kind) + " '" + name + "'"; };
    const auto check = [&](const std::string& fieldName, const schema::ParamDef& field) {
        if (hasParam(params, fieldName)) {
            for (const std::string& required : field.requires_) {
                if (!hasParam(params, required)) {
                    emitDiagnostic(Severity::Error, diagCode(105),
                                   "Parameter '" + fieldName + "' requires '" + required + "' for " + context(), span);
                }
            }
        } else if (field.required) {
            emitDiagnostic(Severity::Error, diagCode(105),
                           "Missing required parameter '" + fieldName + "' for " + context(), span);
        }
    };
    // Only a field that is required or requires another has anything to report: the index keeps
    // those of the schema's maps in their order.
    if (const auto* checked = m_index ? m_index->checkedFields(fields) : nullptr) {
        for (const schema::SchemaIndex::CheckedField& field : *checked) {
            check(*field.name, *field.def);
        }
        return;
    }
    // Used when the index has no prepared list for this map; the filter picks the same fields, so
    // the result does not depend on the route taken.
    for (const auto& [fieldName, field] : fields) {
        if (field.required || !field.requires_.empty()) {
            check(fieldName, field);
        }
    }
}

// Completes the recursion with validateStep. A branch that does not hold a list of steps is passed
// over without a diagnostic.
void SchemaConformancePass::validateBranch(const ast::Branch& branch) {
    if (const auto* steps = std::get_if<std::vector<ast::Step>>(&branch)) {
        for (const ast::Step& step : *steps) {
            validateStep(step);
        }
    }
}

void SchemaConformancePass::emitDiagnostic(Severity severity, DiagnosticCode code, std::string message,
                                           const std::optional<Span>& span) {
    m_diagnostics.push_back(validationDiagnostic(severity, code, std::move(message), span));
}

}  // namespace stvcc::adapters::validators
