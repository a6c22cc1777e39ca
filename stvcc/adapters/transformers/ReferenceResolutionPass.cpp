// Resolving parameter texts into typed references by field type, and lifting texts into new constants.
#include "stvcc/adapters/transformers/ReferenceResolutionPass.h"

#include <algorithm>

#include "stvcc/adapters/validators/ValidationDiagnostic.h"
#include "stvcc/ast_utils/TupleValues.h"

namespace stvcc::adapters::transformers {

namespace {

// Rewrites a program's parameter values so that texts naming something become typed references,
// and turns unmatched texts into new string constants where the field takes one. transformInPlace
// resets the run's state and walks pages, chains, triggers and steps; each value that mayResolve
// lets through goes to resolveParamRef, which handles tuples, reference lists, bracketed texts,
// literals and names in that order. Look-ups depend on the current chain's implicit local
// constants and on texts lifted earlier in the run, so walking order matters. Diagnostics collect
// on the side and take whatever span is current.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// An optional sign, a digit, then digits with at most one "." among them.
bool isNumericLiteral(const std::string& text) {
    std::size_t position = 0;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        ++position;
    }
    // A digit must follow the sign, so an empty text, "-" and ".5" all fail here.
    if (position >= text.size() || !isDigit(text[position])) {
        return false;
    }
    // "5." and "-3.5" pass; "1.2.3" fails at its second dot and "1e3" at the letter.
    bool seenDot = false;
    for (++position; position < text.size(); ++position) {
        if (text[position] == '.' && !seenDot) {
            seenDot = true;
        } else if (!isDigit(text[position])) {
            return false;
        }
    }
    return true;
}

// An optional sign, "0x" or "0X", then at least one hex digit and nothing else.
bool isHexLiteral(const std::string& text) {
    std::size_t position = 0;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        ++position;
    }
    // The 3 counts "0", "x" and one hex digit, and the size test comes first so the indexing stays
    // in range. "-0x1" has size 4 and position 1, which just passes; "0x" has size 2 and fails.
    if (text.size() < position + 3 || text[position] != '0' || (text[position + 1] != 'x' && text[position + 1] != 'X')) {
        return false;
    }
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(position) + 2, text.end(), isHexDigit);
}

std::string trimBlanksAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        // A text of blanks alone gives an empty string; without this return the subtraction below
        // would work on npos.
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Judges by the first character alone, so "3rd" counts as well as "3". The caller must still tell
// real numbers from names that start with a digit.
bool looksLikeLiteral(const std::string& text, const schema::FieldTraits& traits) {
    using Type = schema::FieldTraits::Type;
    if (text.empty()) {
        return false;
    }
    const char first = text.front();
    const bool literalStart = isDigit(first) || first == '"' || first == '\'' || first == '+' || first == '-';
    return literalStart && (traits.type == Type::Value || traits.type == Type::Int || traits.type == Type::Float);
}

// hasRefKind without building a text for the kind.
bool refKindsHold(const schema::ParamDef& def, std::string_view kind) {
    return std::find(def.refKind.begin(), def.refKind.end(), kind) != def.refKind.end();
}

// Whether resolveParamRef could change or report anything for a value of this field: tuples and
// reference lists always, a text where the field takes a reference; anything else it leaves alone.
bool mayResolve(const ast::Value& value, const schema::ParamDef& def, const schema::FieldTraits& traits) {
    // This filter has to agree with the early returns in resolveParamRef: a value refused here is
    // neither rewritten nor checked.
    if (!def.tupleItems.empty() || std::holds_alternative<std::vector<ast::Ref>>(value)) {
        return true;
    }
    return std::holds_alternative<std::string>(value) && traits.acceptsRef;
}

}  // namespace

bool ReferenceResolutionPass::hasRefKind(const schema::ParamDef& def, const std::string& kind) {
    return std::find(def.refKind.begin(), def.refKind.end(), kind) != def.refKind.end();
}

// Symbol types without a case of their own become Global. resolveParamRef treats a Global as
// ambiguous where a const is accepted, so the mapping also decides which names are reported.
ast::RefKind ReferenceResolutionPass::symbolTypeToRefKind(SymbolType type) {
    switch (type) {
        case SymbolType::Const: return ast::RefKind::Const;
        case SymbolType::LocalConst: return ast::RefKind::LocalConst;
        case SymbolType::Script: return ast::RefKind::Script;
        default: return ast::RefKind::Global;
    }
}

ports::transformers::TransformResult ReferenceResolutionPass::transform(const ast::Program& program,
                                                                        const schema::Schema& schema,
                                                                        const SymbolTable& symbols) {
    // The walk edits values and appends constants, so it works on a copy and the caller's program
    // stays as it was.
    ast::Program working = program;
    Diagnostics diagnostics = transformInPlace(working, schema, symbols);
    return {std::move(working), std::move(diagnostics)};
}

Diagnostics ReferenceResolutionPass::transformInPlace(ast::Program& program, const schema::Schema& schema,
                                                      const SymbolTable& symbols) {
    m_schema = &schema;
    m_symbols = &symbols;
    m_diagnostics.clear();
    m_currentSpan.reset();
    // Texts lifted in an earlier run must not resolve as constants of this program, so both name
    // sets start empty.
    m_liftedConsts.clear();
    m_constNames.clear();

    // Lifting appends to this program's consts while the loops below iterate over pages. They are
    // separate vectors, so the iteration stays valid.
    m_program = &program;
    m_index.start(schema);
    for (const ast::ConstDecl& constant : program.consts) {
        m_constNames.insert(constant.name);
    }
    for (ast::Page& page : program.pages) {
        for (ast::Chain& chain : page.chains) {
            processChain(chain);
        }
    }
    m_index.finish();
    m_program = nullptr;
    // The member is left moved-from; the clear() at the start of the next run makes it usable
    // again.
    return std::move(m_diagnostics);
}

void ReferenceResolutionPass::processChain(ast::Chain& chain) {
    // Cleared first, so that a chain whose event the schema does not know cannot see the implicit
    // local constants of the chain before it.
    m_implicitLocalConsts = nullptr;
    if (const schema::TriggerDef* found = m_index->trigger(chain.trigger.event)) {
        m_implicitLocalConsts = &found->implicitLocalConst;
    }
    processTrigger(chain.trigger);
    processSteps(chain.steps);
}

void ReferenceResolutionPass::processTrigger(ast::Trigger& trigger) {
    const schema::TriggerDef* found = m_index->trigger(trigger.event);
    if (found == nullptr) {
        return;
    }
    // Set before any parameter is resolved, because emitDiagnostic attaches the span that is
    // current at that moment.
    m_currentSpan = trigger.span;
    const validators::ParamOwner context{"trigger", trigger.event};
    for (auto& [paramName, value] : trigger.params) {
        // A parameter the schema does not list has no definition and keeps its value.
        if (const auto field = m_index->fieldInfo(found->fields, paramName);
            field.def != nullptr && mayResolve(value, *field.def, field.traits)) {
            resolveParamRef(paramName, value, *field.def, context);
        }
    }
}

void ReferenceResolutionPass::processSteps(std::vector<ast::Step>& steps) {
    for (ast::Step& step : steps) {
        processStep(step);
    }
}

void ReferenceResolutionPass::processStep(ast::Step& step) {
    const schema::BlockDef* found = m_index->block(step.blockName);
    // For an unknown block the return also skips the branches, so the steps nested in it keep
    // their texts.
    if (found == nullptr) {
        return;
    }
    // The scope lasts until the function returns and needs its name: an unnamed temporary would
    // end on this line, before any parameter is resolved.
    const validators::StepSpanScope spanScope(m_currentSpan, step.location.statementSpan);
    const validators::ParamOwner context{"block", step.blockName};
    for (auto& [paramName, value] : step.params) {
        if (const auto field = m_index->fieldInfo(found->fields, paramName);
            field.def != nullptr && mayResolve(value, *field.def, field.traits)) {
            resolveParamRef(paramName, value, *field.def, context);
        }
    }
    // Branches lead back through processSteps to this method, so nesting of any depth is resolved
    // under the same chain's local constants.
    processBranch(step.fields.thenBranch);
    processBranch(step.fields.elseBranch);
}

void ReferenceResolutionPass::processBranch(ast::OptionalBranch& branch) {
    if (branch) {
        // A branch that holds something other than a step list is left alone.
        if (auto* steps = std::get_if<std::vector<ast::Step>>(&*branch)) {
            processSteps(*steps);
        }
    }
}

// Names from the index count in every chain, names from the trigger only while its chain is
// processed, so the answer is only right after processChain has set the pointer.
bool ReferenceResolutionPass::isVisibleLocalConst(const std::string& name) const {
    if (m_index->localConst(name) != nullptr) {
        return true;
    }
    return m_implicitLocalConsts &&
           std::find(m_implicitLocalConsts->begin(), m_implicitLocalConsts->end(), name) != m_implicitLocalConsts->end();
}

// The first match wins: local constant, then lifted text, then symbol. Lifted texts need their own
// test because lifting does not touch the symbol table.
std::optional<ast::Ref> ReferenceResolutionPass::resolveToRef(const std::string& name) const {
    if (isVisibleLocalConst(name)) {
        return ast::Ref{ast::RefKind::LocalConst, name};
    }
    if (m_liftedConsts.contains(name)) {
        return ast::Ref{ast::RefKind::Const, name};
    }
    if (const Symbol* symbol = m_symbols->find(name)) {
        return ast::Ref{symbolTypeToRefKind(symbol->type), name};
    }
    return std::nullopt;
}

// If "STATUS" is a local constant and was also lifted earlier, resolveToRef still answers
// LocalConst while this gives the lifted Const.
std::optional<ast::Ref> ReferenceResolutionPass::resolveToProgramRef(const std::string& name) const {
    if (m_liftedConsts.contains(name)) {
        return ast::Ref{ast::RefKind::Const, name};
    }
    const Symbol* symbol = m_symbols->find(name);
    // The symbol table can hold local constants too; they are refused here, or the caller would
    // get back the very kind it is avoiding.
    if (symbol == nullptr || symbolTypeToRefKind(symbol->type) == ast::RefKind::LocalConst) {
        return std::nullopt;
    }
    return ast::Ref{symbolTypeToRefKind(symbol->type), name};
}

void ReferenceResolutionPass::resolveParamRef(const std::string& paramName, ast::Value& value,
                                              const schema::ParamDef& def, const validators::ParamOwner& context) {
    if (!def.tupleItems.empty()) {
        auto elements = ast_utils::tupleValues(value, def);
        if (!elements) {
            return;
        }
        // Definitions repeat over the flat list: with two tuple items, elements 0, 1, 2, 3 use
        // definitions 0, 1, 0, 1. The index goes into the name, so messages raised while resolving
        // an element point to it.
        for (std::size_t i = 0; i < elements->size(); ++i) {
            ast::Value element = ast::scalarToValue((*elements)[i]);
            resolveParamRef(paramName + "[" + std::to_string(i) + "]", element,
                            def.tupleItems[i % def.tupleItems.size()], context);
            // The resolved element is copied back only when it holds a number, a text or a single
            // reference. Any other result, such as a list made from a bracketed text, leaves the
            // element as it was.
            std::visit(
                [&](auto&& held) {
                    using Held = std::decay_t<decltype(held)>;
                    if constexpr (std::is_same_v<Held, std::int32_t> || std::is_same_v<Held, float> ||
                                  std::is_same_v<Held, std::string> || std::is_same_v<Held, ast::Ref>) {
                        (*elements)[i] = held;
                    }
                },
                element);
            // An element that was a reference before the call passes through the recursion
            // untouched, so number-like names are checked here.
            if (const auto* ref = std::get_if<ast::Ref>(&(*elements)[i])) {
                checkRefList({*ref}, paramName, context);
            }
        }
        // Stored even if no element changed, so afterwards the value holds the element list
        // whatever form it had before.
        value = std::move(*elements);
        return;
    }
    if (const auto* refs = std::get_if<std::vector<ast::Ref>>(&value)) {
        checkRefList(*refs, paramName, context);
        return;
    }
    const auto* textPtr = std::get_if<std::string>(&value);
    if (!textPtr) {
        return;
    }
    const schema::FieldTraits traits = m_index ? m_index->traits(def) : schema::FieldTraits::of(def);
    if (!traits.acceptsRef) {
        return;
    }
    const std::string& held = *textPtr;
    // The size test comes first because front() and back() need a non-empty string. "[]" gives an
    // empty inner text and ends as an empty reference list.
    if (held.size() >= 2 && held.front() == '[' && held.back() == ']') {
        resolveRefArrayText(held.substr(1, held.size() - 2), paramName, value, context);
        return;
    }
    // In such a field "10" and "0x1F" stay texts even if a symbol has that name. "3rd" is looked
    // up and becomes a reference when found; otherwise it stays a text and nothing is reported.
    if (looksLikeLiteral(held, traits)) {
        if (!isNumericLiteral(held) && !isHexLiteral(held)) {
            if (auto ref = resolveToRef(held)) {
                value = std::move(*ref);
            }
        }
        return;
    }
    // Read in place until the value is replaced, which is the last thing each path below does.
    const std::string& text = held;

    const bool refTyped = traits.type == schema::FieldTraits::Type::Ref;
    const bool takesConst = refTyped && refKindsHold(def, "const");
    std::optional<ast::Ref> found = resolveToRef(text);
    // A text such as the command word "STATUS" given where only program names or a lifted text can
    // stand would otherwise become the device's local constant of that name: wrong in kind, and
    // with type errors ignored a different value. There it means the program's name or the text.
    const bool takesNoLocalConst = !def.refKind.empty() && !refKindsHold(def, "localConst");
    if (found && found->kind == ast::RefKind::LocalConst && takesNoLocalConst) {
        // With no program name to use, a field that takes consts drops the match so the text is
        // lifted below; in other fields the local constant stands.
        if (auto own = resolveToProgramRef(text)) {
            found = own;
        } else if (takesConst) {
            found.reset();
        }
    }
    if (auto ref = found) {
        // The value stays a text in this case: the name could mean the variable or a constant to
        // be made from the text, and the pass does not choose.
        if (takesConst && ref->kind == ast::RefKind::Global) {
            emitDiagnostic(Severity::Error, diagCode(101),
                           "Ambiguous reference '" + text + "' for parameter '" + paramName + "' in " + context +
                               ": name matches a global variable, but this parameter also accepts const references; "
                               "add an explicit const declaration to disambiguate");
        } else {
            value = std::move(*ref);
        }
    } else if (takesConst) {
        if (text.empty()) {
            // An empty text cannot serve as a constant's name, so it maps to this fixed reference;
            // no declaration is added for it here.
            value = ast::Ref{ast::RefKind::Const, "ANY_TEXT"};
        } else {
            autoLiftStringToConst(text, value);
        }
    } else {
        emitDiagnostic(Severity::Error, diagCode(101),
                       "Unknown reference '" + text + "' for parameter '" + paramName + "' in " + context);
    }
}

void ReferenceResolutionPass::resolveRefArrayText(const std::string& inner, const std::string& paramName,
                                                  ast::Value& value, const validators::ParamOwner& context) {
    std::vector<ast::Ref> refs;
    bool failed = false;
    std::size_t position = 0;
    // "a, b," yields "a" and "b", since the last comma leaves the position at the end. "a,,b" also
    // yields an empty piece, which is looked up like the others.
    while (position < inner.size()) {
        const std::size_t comma = inner.find(',', position);
        const std::size_t end = comma == std::string::npos ? inner.size() : comma;
        const std::string piece = trimBlanksAndTabs(std::string_view(inner).substr(position, end - position));
        position = comma == std::string::npos ? inner.size() : comma + 1;
        if (auto ref = resolveToRef(piece)) {
            refs.push_back(*ref);
        } else {
            // A number is not a name: keeping it as a reference to a global called "5" would
            // point at a variable that cannot exist.
            emitDiagnostic(Severity::Error, diagCode(101),
                           "Unknown reference '" + piece + "' in array for parameter '" + paramName + "' in " + context);
            failed = true;
        }
    }
    // All or nothing: one unknown piece leaves the whole value as its original text, though every
    // piece is still tried so that each failure is reported.
    if (!failed) {
        value = std::move(refs);
    }
}

void ReferenceResolutionPass::checkRefList(const std::vector<ast::Ref>& refs, const std::string& paramName,
                                           const validators::ParamOwner& context) {
    // A list read from program text keeps numbers as global references named like the
    // number; no declaration can carry such a name, so report them as unknown.
    for (const ast::Ref& ref : refs) {
        // The look-up spares a number that does name something: "5" given to a const reference
        // field is lifted into a constant, and a later "5" then resolves.
        if (ref.kind == ast::RefKind::Global && isNumericLiteral(ref.name) && !resolveToRef(ref.name)) {
            emitDiagnostic(Severity::Error, diagCode(101),
                           "Unknown reference '" + ref.name + "' in array for parameter '" + paramName + "' in " +
                               context);
        }
    }
}

void ReferenceResolutionPass::autoLiftStringToConst(const std::string& text, ast::Value& value) {
    // A constant already declared under this name is reused whatever its value, so no second
    // declaration appears.
    if (!m_liftedConsts.contains(text) && !m_constNames.contains(text)) {
        ast::ConstDecl constant;
        constant.name = text;
        constant.type = ast::VarType::String;
        constant.value = text;
        m_program->consts.push_back(std::move(constant));
        m_constNames.insert(text);
    }
    // Recorded even when the declaration already existed, so later look-ups find the name without
    // the symbol table.
    m_liftedConsts.insert(text);
    // The text may refer to the string held in the value, so replacing the value has to come last.
    value = ast::Ref{ast::RefKind::Const, text};
}

void ReferenceResolutionPass::emitDiagnostic(Severity severity, DiagnosticCode code, std::string message) {
    m_diagnostics.push_back(validators::validationDiagnostic(severity, code, std::move(message), m_currentSpan));
}

}  // namespace stvcc::adapters::transformers
