// The type check pass: each parameter against its field's type, range and reference kinds.
#include "stvcc/adapters/validators/TypeCheckPass.h"

#include <algorithm>

#include "stvcc/adapters/validators/ValidationDiagnostic.h"
#include "stvcc/config/ParamTypeNames.h"
#include "stvcc/schema/InlineIntegerChecks.h"

namespace stvcc::adapters::validators {

namespace {

// Compares each trigger and step parameter with its schema field and collects a diagnostic for
// every misfit. A run first indexes the program's declarations by name, then walks the chains,
// descending into nested branches, and sends each parameter through one central check that splits
// tuples into elements and feeds them back in. Triggers, blocks, fields, enums and variables that
// cannot be found are passed over without a diagnostic. The schema, its index, the declaration
// tables and the current span are members set up at the start of a run, and the enum and variable
// queries read what the last run left there.
bool contains(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// The schema's enum of that name, through the index while a validate call has one.
const schema::EnumDef* findEnum(const schema::SchemaIndex* index, const schema::Schema& schema, const std::string& name) {
    if (index != nullptr) {
        return index->enumDef(name);
    }
    const auto found = schema.enums.find(name);
    return found == schema.enums.end() ? nullptr : &found->second;
}

std::string kindName(ast::RefKind kind) { return ast::refKindSchemaText(kind); }

// The word after "got" in a type mismatch; reference and tuple lists have none.
std::string valueKindName(const ast::Value& value) {
    // The case numbers follow the order of the alternatives in ast::Value. Reordering them would
    // give wrong words, and std::get in case 3 would throw for a value that is not a reference.
    switch (value.index()) {
        case 0: return "int";
        case 1: return "float";
        case 2: return "string";
        case 3: return "ref(" + kindName(std::get<ast::Ref>(value).kind) + ")";
        default: return "";
    }
}

std::string joinNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) {
        if (!joined.empty()) {
            joined += ", ";
        }
        joined += name;
    }
    return joined;
}

}  // namespace

Diagnostics TypeCheckPass::validate(const ast::Program& program, const schema::Schema& schema,
                                    const SymbolTable* symbols) {
    m_program = &program;
    // The pointer is kept after the call, so the schema must outlive any later enum query on this
    // pass.
    m_schema = &schema;
    // The index has to be started before the walk, because triggers, blocks and fields are all
    // looked up through it.
    m_index.start(schema);
    m_symbols = symbols;
    m_diagnostics.clear();
    m_currentSpan.reset();
    // All declarations are indexed before any chain is checked, so a reference resolves wherever
    // its variable is declared.
    indexDeclarations(program);
    for (const ast::Page& page : program.pages) {
        for (const ast::Chain& chain : page.chains) {
            validateChain(chain);
        }
    }
    m_index.finish();
    return m_diagnostics;
}

void TypeCheckPass::indexDeclarations(const ast::Program& program) {
    m_globalTypes.clear();
    m_constTypes.clear();
    m_scriptNames.clear();
    for (const ast::VarDecl& var : program.vars) {
        // Since try_emplace keeps the first entry, a repeated name retains the type of its first
        // declaration.
        m_globalTypes.try_emplace(var.name, var.type);
    }
    // Config parameters share the table of globals and come after the variables, so a variable
    // wins over a parameter of the same name. Their types are first mapped to the type the global
    // has.
    if (program.config) {
        for (const ast::ParamDecl& param : program.config->params) {
            m_globalTypes.try_emplace(param.symbol, config::paramGlobalType(param.type));
        }
    }
    for (const ast::ConstDecl& constant : program.consts) {
        m_constTypes.try_emplace(constant.name, constant.type);
    }
    for (const ast::ScriptDecl& script : program.scripts) {
        m_scriptNames.insert(script.name);
    }
}

void TypeCheckPass::validateChain(const ast::Chain& chain) {
    validateTrigger(chain.trigger);
    validateSteps(chain.steps);
}

void TypeCheckPass::validateTrigger(const ast::Trigger& trigger) {
    if (trigger.event.empty()) {
        return;
    }
    // An event the schema does not know has no fields to compare with, so its parameters are left
    // alone.
    const schema::TriggerDef* found = m_index->trigger(trigger.event);
    if (found == nullptr) {
        return;
    }
    // The span is set before the parameters are checked because emitDiagnostic attaches whatever
    // span is current.
    m_currentSpan = trigger.span;
    const ParamOwner context{"trigger", trigger.event};
    for (const auto& [paramName, value] : trigger.params) {
        // A parameter with no matching field yields a null def and is skipped.
        if (const auto field = m_index->fieldInfo(found->fields, paramName); field.def != nullptr) {
            checkParam(paramName, value, *field.def, field.traits, context);
        }
    }
}

void TypeCheckPass::validateSteps(const std::vector<ast::Step>& steps) {
    for (const ast::Step& step : steps) {
        validateStep(step);
    }
}

void TypeCheckPass::validateStep(const ast::Step& step) {
    const schema::BlockDef* found = m_index->block(step.blockName);
    if (found == nullptr) {
        return;
    }
    // Diagnostics below carry this step's span. A nested step swaps in its own and the scope's
    // destructor restores this one when that step returns.
    const StepSpanScope spanScope(m_currentSpan, step.location.statementSpan);
    const ParamOwner context{"block", step.blockName};
    for (const auto& [paramName, value] : step.params) {
        if (const auto field = m_index->fieldInfo(found->fields, paramName); field.def != nullptr) {
            checkParam(paramName, value, *field.def, field.traits, context);
        }
    }
    // This rule relates two parameters to each other, so it cannot be part of the check made on
    // each one alone.
    if (step.blockName == "math") {
        validateMathBlockOperators(step);
    }
    validateBranch(step.fields.thenBranch);
    validateBranch(step.fields.elseBranch);
}

void TypeCheckPass::validateBranch(const ast::OptionalBranch& branch) {
    if (branch) {
        // A branch that is only a goto label has no parameters to check.
        if (const auto* steps = std::get_if<std::vector<ast::Step>>(&*branch)) {
            validateSteps(*steps);
        }
    }
}

void TypeCheckPass::validateParamType(const std::string& paramName, const ast::Value& value,
                                      const schema::ParamDef& def, const ParamOwner& context) {
    // Tuple items come without ready traits, so they are derived here for each element. Fields of
    // triggers and blocks get theirs from the index.
    checkParam(paramName, value, def, schema::FieldTraits::of(def), context);
}

void TypeCheckPass::checkParam(const std::string& paramName, const ast::Value& value, const schema::ParamDef& def,
                               const schema::FieldTraits& traits, const ParamOwner& context) {
    using Type = schema::FieldTraits::Type;
    // For a tuple field the item definitions decide everything, and the field's own type is not
    // consulted.
    if (!def.tupleItems.empty()) {
        validateTupleParam(paramName, value, def, context);
        return;
    }
    const auto* ref = std::get_if<ast::Ref>(&value);
    const auto* text = std::get_if<std::string>(&value);

    // There is no return after a mismatch: the checks below are independent, and one value can
    // produce several diagnostics.
    if (!isTypeCompatible(value, traits)) {
        emitDiagnostic(Severity::Error, diagCode(104),
                       "Type mismatch for parameter '" + paramName + "' in " + context + ": expected " + def.type +
                           ", got " + valueKindName(value));
    }
    // Only plain integers in "value" fields that take no references are range-checked here. The
    // tuple check relies on this condition to avoid reporting the same integer twice.
    if (traits.type == Type::Value && !traits.acceptsRef) {
        if (const auto* number = std::get_if<std::int32_t>(&value)) {
            if (auto error = schema::inlineIntegerError(*number, def)) {
                emitDiagnostic(Severity::Error, diagCode(1003),
                               "Parameter '" + paramName + "' in " + context + ": " + *error);
            }
        }
    }
    // Other means the field asks for no particular data type, so any variable will do. The static
    // strings spare building a name for every reference.
    if (ref && traits.refDataType != Type::Other) {
        static const std::string INT = "int";
        static const std::string FLOAT = "float";
        static const std::string STRING = "string";
        const std::string& expected =
            traits.refDataType == Type::Int ? INT : traits.refDataType == Type::Float ? FLOAT : STRING;
        validateRefDataType(*ref, expected, paramName, context);
    }
    // Only text is looked up among the members. An integer is a compatible value for an enum field
    // and passes without a lookup.
    if (traits.type == Type::Enum && def.enumType && text && !isValidEnumValue(*def.enumType, *text)) {
        emitDiagnostic(Severity::Error, diagCode(104),
                       "Invalid enum value '" + *text + "' for parameter '" + paramName + "' in " + context +
                           ": not found in enum " + *def.enumType);
    }
    // An empty kind list accepts every kind of reference. A number given to such a field has no
    // kind and is not tested here.
    if (traits.type == Type::Ref && !def.refKind.empty() && ref && !contains(def.refKind, kindName(ref->kind))) {
        emitDiagnostic(Severity::Error, diagCode(104),
                       "Ref kind mismatch for parameter '" + paramName + "' in " + context + ": expected [" +
                           joinNames(def.refKind) + "], got " + kindName(ref->kind));
    }
    if (traits.type == Type::Variable && !def.category.empty() && ref &&
        !contains(def.category, kindName(ref->kind))) {
        emitDiagnostic(Severity::Error, diagCode(104),
                       "Variable category mismatch for parameter '" + paramName + "' in " + context +
                           ": expected one of [" + joinNames(def.category) + "], got " + kindName(ref->kind));
    }
}

void TypeCheckPass::validateTupleParam(const std::string& paramName, const ast::Value& value,
                                       const schema::ParamDef& def, const ParamOwner& context) {
    const std::size_t itemCount = def.tupleItems.size();
    const auto* tuple = std::get_if<std::vector<ast::ScalarValue>>(&value);
    // The tuple is one flat list of groups. With two items per group, lengths 2 and 4 pass, while
    // 0 and 3 are refused. The caller has made sure that itemCount is not zero, which the
    // remainder needs.
    if (!tuple || tuple->empty() || tuple->size() % itemCount != 0) {
        emitDiagnostic(Severity::Error, diagCode(104),
                       "Parameter '" + paramName + "' requires complete, nonempty tuple groups in " + context);
        return;
    }
    for (std::size_t i = 0; i < tuple->size(); ++i) {
        const ast::Value element = ast::scalarToValue((*tuple)[i]);
        // The remainder finds the element's place in its group: with two items, element 3 is
        // checked against item 1. Its name in messages still counts through the whole list, as in
        // "p[3]".
        const schema::ParamDef& item = def.tupleItems[i % itemCount];
        const std::string elementName = paramName + "[" + std::to_string(i) + "]";
        const bool isInteger = std::holds_alternative<std::int32_t>(element);
        bool invalid = false;
        // These tests are stricter than isTypeCompatible, which lets numbers into a "ref" field
        // and integers into an "enum" field. Inside a tuple, a "ref" item must be a reference and
        // an "enum" item must be text.
        if (item.type == "value") {
            invalid = !item.acceptsRef() && !isInteger;
        } else if (item.type == "ref") {
            invalid = !std::holds_alternative<ast::Ref>(element);
        } else if (item.type == "enum") {
            invalid = !std::holds_alternative<std::string>(element);
        }
        // An element refused here skips the general check, which could otherwise report the same
        // misfit again.
        if (invalid) {
            emitDiagnostic(Severity::Error, diagCode(104), "Invalid tuple element '" + elementName + "' in " + context);
        } else {
            validateParamType(elementName, element, item, context);
        }
        // An integer of a "value" item without references was range-checked by the call above.
        if (isInteger && (item.type != "value" || item.acceptsRef())) {
            if (auto error = schema::inlineIntegerError(std::get<std::int32_t>(element), item)) {
                emitDiagnostic(Severity::Error, diagCode(1003),
                               "Tuple element '" + elementName + "' in " + context + ": " + *error);
            }
        }
    }
}

bool TypeCheckPass::isTypeCompatible(const ast::Value& value, const std::string& type,
                                     const schema::ParamDef& def) const {
    schema::FieldTraits traits = schema::FieldTraits::of(def);
    traits.type = schema::FieldTraits::typeOf(type);
    return isTypeCompatible(value, traits);
}

bool TypeCheckPass::isTypeCompatible(const ast::Value& value, const schema::FieldTraits& traits) {
    using Type = schema::FieldTraits::Type;
    const bool isInt = std::holds_alternative<std::int32_t>(value);
    const bool isFloat = std::holds_alternative<float>(value);
    const bool isString = std::holds_alternative<std::string>(value);
    const bool isRef = std::holds_alternative<ast::Ref>(value);
    // A reference passes for int, duration, float and string fields because its data type is
    // judged separately. Integers widen to float but not the reverse: 5 fits a float field, while
    // 5.0 does not fit an int field. A tuple list fits none of the named types except a "value"
    // field that is not limited to integers.
    switch (traits.type) {
        case Type::Int:
        case Type::Duration: return isInt || isRef;
        case Type::Float:
        case Type::Ref: return isInt || isFloat || isRef;
        case Type::String: return isString || isRef;
        case Type::Enum: return isInt || isString;
        case Type::Value: return !traits.acceptsOnlyInt || isInt;
        case Type::Variable: return isRef;
        case Type::Other: break;
    }
    // Reached for types with no rule above, which accept any value.
    return true;
}

void TypeCheckPass::validateRefDataType(const ast::Ref& ref, const std::string& expected,
                                        const std::string& paramName, const ParamOwner& context) {
    const std::optional<ast::VarType> actual = getVariableType(ref.name, ref.kind);
    // No type is known for an undeclared name or a local constant, so there is nothing to compare
    // and no diagnostic.
    if (!actual) {
        return;
    }
    bool mismatch = false;
    if (expected == "int") {
        mismatch = *actual != ast::VarType::Int;
    } else if (expected == "float") {
        // An int variable may feed a float field, whereas int and string fields need an exact
        // match.
        mismatch = *actual != ast::VarType::Int && *actual != ast::VarType::Float;
    } else if (expected == "string") {
        mismatch = *actual != ast::VarType::String;
    }
    if (mismatch) {
        // Strictness changes only the severity of this one diagnostic. All other type errors stay
        // errors.
        emitDiagnostic(m_strictVariableTypes ? Severity::Error : Severity::Warning, diagCode(104),
                       "Type mismatch for parameter '" + paramName + "' in " + context + ": expected " + expected +
                           ", but variable " + ast::refKindSigil(ref.kind) + ref.name + " is " +
                           varTypeToSchemaType(*actual));
    }
}

bool TypeCheckPass::isValidEnumValue(const std::string& enumName, const std::string& text) const {
    // m_schema is dereferenced without a test, so this must run within validate, which sets it
    // first.
    const schema::EnumDef* found = findEnum(m_index ? &*m_index : nullptr, *m_schema, enumName);
    if (found == nullptr) {
        // An enum missing from the schema gives no members to judge by, so the text is accepted.
        return true;
    }
    // The text itself unless it is qualified; copied only then.
    std::string qualifiedValue;
    const std::string* valueTextPtr = &text;
    // Text may be qualified by its enum. For "MathOp::X" the separator is at 6, the prefix must
    // equal enumName, and the value starts at 8, giving "X". Another enum's prefix is refused even
    // if the value exists here.
    if (const auto separator = text.find("::"); separator != std::string::npos) {
        if (std::string_view(text).substr(0, separator) != enumName) {
            return false;
        }
        qualifiedValue = text.substr(separator + 2);
        valueTextPtr = &qualifiedValue;
    }
    const std::string& valueText = *valueTextPtr;
    const auto& values = found->values;
    if (values.contains(valueText)) {
        return true;
    }
    // Tokens are not the map's keys, so they need a scan, made only when the lookup by name fails.
    return std::any_of(values.begin(), values.end(),
                       [&](const auto& entry) { return entry.second.token && *entry.second.token == valueText; });
}

std::optional<ast::VarType> TypeCheckPass::getVariableType(const std::string& name) const {
    // Covers declared variables and config parameters only. Constants and scripts need the
    // overload that takes a kind.
    auto found = m_globalTypes.find(name);
    if (found == m_globalTypes.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<ast::VarType> TypeCheckPass::getVariableType(const std::string& name, ast::RefKind kind) const {
    // The kind picks the table, so a global and a constant of the same name keep separate types.
    switch (kind) {
        case ast::RefKind::Global: return getVariableType(name);
        case ast::RefKind::Const: {
            auto found = m_constTypes.find(name);
            if (found == m_constTypes.end()) {
                return std::nullopt;
            }
            return found->second;
        }
        case ast::RefKind::Script:
            if (m_scriptNames.contains(name)) {
                return ast::VarType::Script;
            }
            return std::nullopt;
        case ast::RefKind::LocalConst: return std::nullopt;
    }
    return std::nullopt;
}

const std::vector<std::string>* TypeCheckPass::allowedTypesOf(const std::string& enumName,
                                                              const std::string& valueText) const {
    // These queries are public and may come before the first validate, when there is no schema
    // yet.
    if (!m_schema) {
        return nullptr;
    }
    const schema::EnumDef* found = findEnum(m_index ? &*m_index : nullptr, *m_schema, enumName);
    if (found == nullptr) {
        return nullptr;
    }
    const auto& values = found->values;
    // A member's name takes precedence over another member's equal token. The returned pointer
    // refers into the schema and lasts only as long as it does.
    if (auto byName = values.find(valueText); byName != values.end()) {
        return &byName->second.allowedTypes;
    }
    for (const auto& [valueName, valueDef] : values) {
        if (valueDef.token && *valueDef.token == valueText) {
            return &valueDef.allowedTypes;
        }
    }
    return nullptr;
}

std::vector<std::string> TypeCheckPass::getAllowedTypesForEnumValue(const std::string& enumName,
                                                                    const std::string& valueText) const {
    const std::vector<std::string>* allowed = allowedTypesOf(enumName, valueText);
    // An unknown value and a value without restrictions both come back as an empty list.
    return allowed ? *allowed : std::vector<std::string>{};
}

bool TypeCheckPass::isTypeAllowedForEnumValue(const std::string& enumName, const std::string& valueText,
                                              const std::string& typeName) const {
    const std::vector<std::string>* allowed = allowedTypesOf(enumName, valueText);
    // No list or an empty list means no restriction, so only a nonempty list can exclude a type.
    return !allowed || allowed->empty() || contains(*allowed, typeName);
}

bool TypeCheckPass::isIntOnlyMathOperator(const std::string& op) const {
    // An operator counts as int-only when its list is nonempty and lacks "float": {"int"} gives
    // true, while {"int", "float"}, an empty list or an unknown operator gives false.
    return !isTypeAllowedForEnumValue("MathOp", op, "float");
}

std::string TypeCheckPass::varTypeToSchemaType(ast::VarType type) {
    switch (type) {
        case ast::VarType::Int: return "int";
        case ast::VarType::Float: return "float";
        case ast::VarType::String: return "string";
        case ast::VarType::Script: return "script";
    }
    return "int";
}

void TypeCheckPass::validateMathBlockOperators(const ast::Step& step) {
    auto op = step.params.find("op");
    auto result = step.params.find("result");
    if (op == step.params.end() || result == step.params.end()) {
        return;
    }
    const auto* opText = std::get_if<std::string>(&op->second);
    const auto* target = std::get_if<ast::Ref>(&result->second);
    // Only a literal operator and a global target can be judged. The kind test also justifies the
    // lookup by name alone below, which searches the globals.
    if (!opText || !target || target->kind != ast::RefKind::Global || !isIntOnlyMathOperator(*opText)) {
        return;
    }
    // An undeclared target gives an empty optional, which never equals Float, so it is not
    // reported.
    if (getVariableType(target->name) == ast::VarType::Float) {
        emitDiagnostic(Severity::Error, diagCode(104),
                       "Math operator '" + *opText + "' requires int result variable, but '" + target->name +
                           "' is float (\u00a73.3)");
    }
}

void TypeCheckPass::emitDiagnostic(Severity severity, DiagnosticCode code, std::string message) {
    // The span comes from the member and not from an argument, so callers must have set it for the
    // trigger or step in hand.
    m_diagnostics.push_back(validationDiagnostic(severity, code, std::move(message), m_currentSpan));
}

}  // namespace stvcc::adapters::validators
