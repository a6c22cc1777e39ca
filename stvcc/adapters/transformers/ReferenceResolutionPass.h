// ReferenceResolutionPass: turns names given as text into references and lifts texts into constants.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "stvcc/IdTable.h"
#include "stvcc/adapters/validators/ValidationDiagnostic.h"
#include "stvcc/ports/transformers/IAstTransformer.h"
#include "stvcc/schema/SchemaIndex.h"

namespace stvcc::adapters::transformers {

// Turns names given as plain text (and bracketed lists of names) into references of the right
// kind, and lifts a text given where a constant is wanted into a new string constant.
class ReferenceResolutionPass : public ports::transformers::IAstTransformer {
public:
    // `index`, when given, is one already built for the schema the pass will be run against.
    explicit ReferenceResolutionPass(const schema::SchemaIndex* index = nullptr) : m_index(index) {}

    const char* name() const override { return "ReferenceResolutionPass"; }
    ports::transformers::TransformResult transform(const ast::Program& program, const schema::Schema& schema,
                                                   const SymbolTable& symbols) override;
    // The same rewrite done on the program itself, for a caller that has no further use for the
    // unresolved program; returns what transform() reports.
    Diagnostics transformInPlace(ast::Program& program, const schema::Schema& schema, const SymbolTable& symbols);

    static bool hasRefKind(const schema::ParamDef& def, const std::string& kind);
    static ast::RefKind symbolTypeToRefKind(SymbolType type);

private:
    void processChain(ast::Chain& chain);
    void processTrigger(ast::Trigger& trigger);
    void processSteps(std::vector<ast::Step>& steps);
    void processStep(ast::Step& step);
    void processBranch(ast::OptionalBranch& branch);
    void resolveParamRef(const std::string& paramName, ast::Value& value, const schema::ParamDef& def,
                         const validators::ParamOwner& context);
    void resolveRefArrayText(const std::string& text, const std::string& paramName, ast::Value& value,
                             const validators::ParamOwner& context);
    void checkRefList(const std::vector<ast::Ref>& refs, const std::string& paramName, const validators::ParamOwner& context);
    std::optional<ast::Ref> resolveToRef(const std::string& name) const;
    // The same look-up for a parameter that cannot take a local constant: the program's own names.
    std::optional<ast::Ref> resolveToProgramRef(const std::string& name) const;
    bool isVisibleLocalConst(const std::string& name) const;
    void autoLiftStringToConst(const std::string& text, ast::Value& value);
    void emitDiagnostic(Severity severity, DiagnosticCode code, std::string message);

    const schema::Schema* m_schema = nullptr;
    schema::SchemaIndexInUse m_index;
    const SymbolTable* m_symbols = nullptr;
    ast::Program* m_program = nullptr;
    // Local constants the current chain's trigger adds to the catalogue's.
    const std::vector<std::string>* m_implicitLocalConsts = nullptr;
    NameSet m_liftedConsts;
    // Names of the working program's constants, so a lift never scans the declarations.
    NameSet m_constNames;
    Diagnostics m_diagnostics;
    std::optional<Span> m_currentSpan;
};

}  // namespace stvcc::adapters::transformers
