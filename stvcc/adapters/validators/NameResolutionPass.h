// NameResolutionPass: enters declared names into a symbol table and reports clashes and unknown names.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "stvcc/ports/validators/IAstValidator.h"

namespace stvcc::adapters::validators {

// Enters every declared name into a symbol table and reports clashes, names reserved by the
// device's local constants and references to undeclared names. Callers copy `symbolTable()` or take it.
class NameResolutionPass : public ports::validators::IAstValidator {
public:
    const char* name() const override { return "NameResolutionPass"; }
    // The table argument is not read: the pass builds its own.
    Diagnostics validate(const ast::Program& program, const schema::Schema& schema,
                         const SymbolTable* symbols) override;

    const SymbolTable& symbolTable() const { return m_symbolTable; }
    // The table itself, for a caller done with the pass.
    SymbolTable takeSymbolTable() && { return std::move(m_symbolTable); }

private:
    void checkReservedNames(const ast::Program& program);
    void buildSymbolTable(const ast::Program& program);
    // Defines a declaration at `index`, or reports it when the index no longer fits 16 bits.
    void defineNumbered(const std::string& name, SymbolType type, std::size_t index, const std::string& kindText,
                        const std::optional<Span>& span);
    void validateChain(const ast::Chain& chain);
    void setupLocalConsts(const ast::Trigger& trigger);
    void validateSteps(const std::vector<ast::Step>& steps);
    void validateStep(const ast::Step& step);
    void validateBranch(const ast::OptionalBranch& branch);
    void validateValue(const ast::Value& value, const std::optional<Span>& span);
    bool isVisibleLocalConst(const std::string& name) const;
    // Reserved names are the local constants of the catalogue applied to the schema, never a file
    // looked up from the working directory, so where a tool starts cannot change the result.
    bool isReservedLocalConstName(const std::string& name) const;
    void emitDiagnostic(Severity severity, DiagnosticCode code, std::string message, const std::optional<Span>& span);

    const schema::Schema* m_schema = nullptr;
    SymbolTable m_symbolTable;
    Diagnostics m_diagnostics;
    // Local constants the current chain's trigger adds to the catalogue's.
    const std::vector<std::string>* m_implicitLocalConsts = nullptr;
};

}  // namespace stvcc::adapters::validators
