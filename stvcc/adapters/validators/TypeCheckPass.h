// TypeCheckPass: checks that every parameter value fits its schema field.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "stvcc/TextHash.h"
#include "stvcc/adapters/validators/ValidationDiagnostic.h"
#include "stvcc/ports/validators/IAstValidator.h"
#include "stvcc/schema/SchemaIndex.h"

namespace stvcc::adapters::validators {

// Checks that every parameter value fits its schema field: value kind, data type of a referenced
// variable, enum members, reference kinds, variable categories, tuple groups and inline integer ranges.
class TypeCheckPass : public ports::validators::IAstValidator {
public:
    // `strictVariableTypes` false turns a referenced variable's data-type mismatch into a warning.
    // `index`, when given, is one already built for the schema the pass will be run against.
    explicit TypeCheckPass(bool strictVariableTypes = true, const schema::SchemaIndex* index = nullptr)
        : m_index(index), m_strictVariableTypes(strictVariableTypes) {}

    const char* name() const override { return "TypeCheckPass"; }
    // The symbol table is kept but not read.
    Diagnostics validate(const ast::Program& program, const schema::Schema& schema,
                         const SymbolTable* symbols) override;

    std::optional<ast::VarType> getVariableType(const std::string& name) const;
    std::optional<ast::VarType> getVariableType(const std::string& name, ast::RefKind kind) const;
    std::vector<std::string> getAllowedTypesForEnumValue(const std::string& enumName,
                                                         const std::string& valueText) const;
    bool isTypeAllowedForEnumValue(const std::string& enumName, const std::string& valueText,
                                   const std::string& typeName) const;
    bool isIntOnlyMathOperator(const std::string& op) const;
    static std::string varTypeToSchemaType(ast::VarType type);
    // Whether a value of this kind may stand in a field with these traits.
    static bool isTypeCompatible(const ast::Value& value, const schema::FieldTraits& traits);

private:
    // The allowed types of an enum value, by name or token; null when the enum or value is unknown.
    const std::vector<std::string>* allowedTypesOf(const std::string& enumName, const std::string& valueText) const;
    void validateChain(const ast::Chain& chain);
    void validateTrigger(const ast::Trigger& trigger);
    void validateSteps(const std::vector<ast::Step>& steps);
    void validateStep(const ast::Step& step);
    void validateBranch(const ast::OptionalBranch& branch);
    void validateParamType(const std::string& paramName, const ast::Value& value, const schema::ParamDef& def,
                           const ParamOwner& context);
    // validateParamType with the field's traits worked out.
    void checkParam(const std::string& paramName, const ast::Value& value, const schema::ParamDef& def,
                    const schema::FieldTraits& traits, const ParamOwner& context);
    void validateTupleParam(const std::string& paramName, const ast::Value& value, const schema::ParamDef& def,
                            const ParamOwner& context);
    void validateMathBlockOperators(const ast::Step& step);
    void validateRefDataType(const ast::Ref& ref, const std::string& expected, const std::string& paramName,
                             const ParamOwner& context);
    bool isTypeCompatible(const ast::Value& value, const std::string& type, const schema::ParamDef& def) const;
    bool isValidEnumValue(const std::string& enumName, const std::string& text) const;
    void indexDeclarations(const ast::Program& program);
    void emitDiagnostic(Severity severity, DiagnosticCode code, std::string message);

    const ast::Program* m_program = nullptr;
    const schema::Schema* m_schema = nullptr;
    schema::SchemaIndexInUse m_index;
    const SymbolTable* m_symbols = nullptr;
    Diagnostics m_diagnostics;
    std::optional<Span> m_currentSpan;
    bool m_strictVariableTypes = true;
    // Declaration types by name (first declaration wins), so a lookup never scans the program.
    std::unordered_map<std::string, ast::VarType, TextHasher, std::equal_to<>> m_globalTypes;
    std::unordered_map<std::string, ast::VarType, TextHasher, std::equal_to<>> m_constTypes;
    std::unordered_set<std::string, TextHasher, std::equal_to<>> m_scriptNames;
};

}  // namespace stvcc::adapters::validators
