// The structure rules of chains: unique chain names and labels, and goto targets that exist.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "stvcc/ports/validators/IAstValidator.h"

namespace stvcc::adapters::validators {

// Checks the shape of chains: unique chain names per page, unique labels per chain,
// and goto targets that name a label of the same chain.
class StructureRulesPass : public ports::validators::IAstValidator {
public:
    const char* name() const override { return "StructureRulesPass"; }
    // Neither the schema nor the symbol table is read; the table may be null.
    Diagnostics validate(const ast::Program& program, const schema::Schema& schema,
                         const SymbolTable* symbols) override;
    // The rules of one chain alone (its labels and jumps), as a program of just that chain gets them.
    Diagnostics validateChain(const ast::Chain& chain);

private:
    void checkChain(const ast::Chain& chain);
    void collectLabels(const std::vector<ast::Step>& steps);
    void validateTopLevelSteps(const std::vector<ast::Step>& steps);
    void validateNestedSteps(const std::vector<ast::Step>& steps);
    void validateBranch(const ast::Branch& branch, const std::optional<Span>& span);
    void validateLabelReferences();
    void recordReference(const std::string& label, const std::optional<Span>& span);
    void emitDiagnostic(Severity severity, DiagnosticCode code, std::string message, const std::optional<Span>& span);

    Diagnostics m_diagnostics;
    std::set<std::string> m_labels;
    std::map<std::string, std::optional<Span>> m_gotoReferences;
};

// The rules of one chain alone, by a pass of its own: the rules callers hand to lowerChain.
Diagnostics chainStructureRules(const ast::Chain& chain);

}  // namespace stvcc::adapters::validators
