// SchemaConformancePass: checks a program's triggers, blocks and parameters against the block schema.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "stvcc/ports/validators/IAstValidator.h"
#include "stvcc/schema/SchemaIndex.h"

namespace stvcc::adapters::validators {

// Checks a program against the block schema: known triggers and blocks, known and required
// parameters, else-branch support and one execution domain per program.
class SchemaConformancePass : public ports::validators::IAstValidator {
public:
    // `index`, when given, is one already built for the schema the pass will be run against.
    explicit SchemaConformancePass(const schema::SchemaIndex* index = nullptr) : m_index(index) {}

    const char* name() const override { return "SchemaConformancePass"; }
    // The symbol table is not read.
    Diagnostics validate(const ast::Program& program, const schema::Schema& schema,
                         const SymbolTable* symbols) override;

private:
    void validateChain(const ast::Chain& chain);
    void validateTrigger(const ast::Trigger& trigger, const std::optional<Span>& chainSpan);
    void validateStep(const ast::Step& step);
    void validateParams(const ast::ParamMap& params, const schema::BlockDef& def, const std::string& blockName,
                        const std::optional<Span>& span);
    // `kind` and `name` make the message's "block 'b'" or "trigger 't'", only when there is a message.
    void validateRequiredParams(const ast::ParamMap& params, const std::map<std::string, schema::ParamDef>& fields,
                                const char* kind, const std::string& name, const std::optional<Span>& span);
    void validateBranch(const ast::Branch& branch);
    void emitDiagnostic(Severity severity, DiagnosticCode code, std::string message, const std::optional<Span>& span);

    const schema::Schema* m_schema = nullptr;
    schema::SchemaIndexInUse m_index;
    std::string m_currentDomain;
    std::string m_firstDomain;
    Diagnostics m_diagnostics;
};

}  // namespace stvcc::adapters::validators
