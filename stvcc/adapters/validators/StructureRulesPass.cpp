// The structure rules of chains: unique chain names and labels, and goto targets that exist.
#include "stvcc/adapters/validators/StructureRulesPass.h"

#include <utility>

#include "stvcc/adapters/validators/ValidationDiagnostic.h"

namespace stvcc::adapters::validators {

namespace {

// Reports chain names repeated within a page, labels repeated within a chain and gotos that name
// no label of their chain. Each chain is checked on its own: its labels are gathered from all
// nested branches first, then its jumps are recorded, and last the two sets are compared, so a
// goto may point forward or into a branch. The label and jump tables are shared members and are
// emptied per chain, while diagnostics pile up until the next public call clears them.
const std::optional<Span>& spanOr(const std::optional<Span>& specific, const std::optional<Span>& fallback) {
    return specific ? specific : fallback;
}

}  // namespace

Diagnostics StructureRulesPass::validate(const ast::Program& program, const schema::Schema& /*schema*/,
                                         const SymbolTable* /*symbols*/) {
    m_diagnostics.clear();
    for (const ast::Page& page : program.pages) {
        std::set<std::string> chainNames;
        for (const ast::Chain& chain : page.chains) {
            // Unnamed chains are exempt, so several may share a page. The set lives for one page,
            // so the same name on two pages is accepted.
            if (!chain.name.empty() && !chainNames.insert(chain.name).second) {
                emitDiagnostic(Severity::Error, diagCode(115),
                               "Duplicate chain name '" + chain.name + "' in page '" + page.name + "'", chain.span);
            }
            checkChain(chain);
        }
    }
    return m_diagnostics;
}

Diagnostics StructureRulesPass::validateChain(const ast::Chain& chain) {
    m_diagnostics.clear();
    checkChain(chain);
    return std::move(m_diagnostics);
}

Diagnostics chainStructureRules(const ast::Chain& chain) { return StructureRulesPass().validateChain(chain); }

void StructureRulesPass::checkChain(const ast::Chain& chain) {
    // Both tables must be emptied here, or a label of the previous chain would satisfy a goto in
    // this one.
    m_labels.clear();
    m_gotoReferences.clear();
    collectLabels(chain.steps);
    validateTopLevelSteps(chain.steps);
    validateLabelReferences();
}

void StructureRulesPass::collectLabels(const std::vector<ast::Step>& steps) {
    for (const ast::Step& step : steps) {
        // The insert does the test: a second "a" is refused and reported at the later step, while
        // the first stays a valid goto target.
        if (step.fields.label && !m_labels.insert(*step.fields.label).second) {
            emitDiagnostic(Severity::Error, diagCode(114), "Duplicate label '" + *step.fields.label + "' in chain",
                           spanOr(step.location.labelSpan, step.location.statementSpan));
        }
        for (const auto* branch : {&step.fields.thenBranch, &step.fields.elseBranch}) {
            if (*branch) {
                // A branch holds either a goto label or nested steps. Only steps can define
                // labels, and they share the chain's one label set at every depth.
                if (const auto* nested = std::get_if<std::vector<ast::Step>>(&**branch)) {
                    collectLabels(*nested);
                }
            }
        }
    }
}

void StructureRulesPass::validateTopLevelSteps(const std::vector<ast::Step>& steps) {
    validateNestedSteps(steps);
}

void StructureRulesPass::validateNestedSteps(const std::vector<ast::Step>& steps) {
    for (const ast::Step& step : steps) {
        if (step.fields.gotoTarget) {
            recordReference(*step.fields.gotoTarget, spanOr(step.location.gotoSpan, step.location.statementSpan));
        }
        if (step.fields.thenBranch) {
            validateBranch(*step.fields.thenBranch, spanOr(step.location.thenGotoSpan, step.location.statementSpan));
        }
        if (step.fields.elseBranch) {
            validateBranch(*step.fields.elseBranch, spanOr(step.location.elseGotoSpan, step.location.statementSpan));
        }
    }
}

void StructureRulesPass::validateBranch(const ast::Branch& branch, const std::optional<Span>& span) {
    // A label here is a jump target and is checked like a step's own goto.
    if (const auto* label = std::get_if<std::string>(&branch)) {
        recordReference(*label, span);
    } else {
        validateNestedSteps(std::get<std::vector<ast::Step>>(branch));
    }
}

void StructureRulesPass::recordReference(const std::string& label, const std::optional<Span>& span) {
    // The first span recorded for a label is kept, so three gotos to one missing label give a
    // single diagnostic, at the first of them.
    m_gotoReferences.try_emplace(label, span);
}

void StructureRulesPass::validateLabelReferences() {
    // The map is ordered by label, so missing targets are reported alphabetically and not in
    // source order.
    for (const auto& [label, span] : m_gotoReferences) {
        if (!m_labels.contains(label)) {
            emitDiagnostic(Severity::Error, diagCode(108), "Goto target label '" + label + "' does not exist", span);
        }
    }
}

void StructureRulesPass::emitDiagnostic(Severity severity, DiagnosticCode code, std::string message,
                                        const std::optional<Span>& span) {
    m_diagnostics.push_back(validationDiagnostic(severity, code, std::move(message), span));
}

}  // namespace stvcc::adapters::validators
