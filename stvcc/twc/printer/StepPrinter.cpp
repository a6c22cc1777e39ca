// One step: statements for set, math, if, wait_until, return and save_point, and the call form of every other block.
#include "stvcc/twc/printer/StepPrinter.h"

#include <string_view>
#include <variant>

#include "stvcc/ast_utils/TupleValues.h"
#include "stvcc/twc/printer/JumpPrinter.h"
#include "stvcc/twc/printer/LabelFlowPrinter.h"
#include "stvcc/twc/printer/PrinterText.h"
#include "stvcc/twc/printer/PrinterTokens.h"

namespace stvcc::twc {

namespace {

// The pointer leads into the step's own parameters and is valid only while they are unchanged;
// null means the parameter is absent.
const ast::Value* param(const ast::Step& step, const char* name) {
    const auto found = step.params.find(name);
    return found == step.params.end() ? nullptr : &found->second;
}

// The text of a variable named in a math step: a text value or a global variable reference.
std::string plainName(const ast::Value* value) {
    if (value == nullptr) return {};
    if (const auto* text = std::get_if<std::string>(value)) return *text;
    if (const auto* ref = std::get_if<ast::Ref>(value); ref != nullptr && ref->kind == ast::RefKind::Global) {
        return ref->name;
    }
    // An empty result means "not a plain variable", and callers must test for it before comparing
    // two names.
    return {};
}

bool hasBranch(const ast::Step& step) { return step.fields.thenBranch || step.fields.elseBranch; }

void trim(std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    // The length counts from the first kept character to the last, both included: for " ab " these
    // are 1 and 2, giving 2 characters.
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The pieces of a list written as text ("[a, b, 3]"), cut at every comma; a comma at the very
// end leaves no empty piece behind it.
std::vector<std::string> writtenListPieces(std::string text) {
    // The first character is dropped unchecked, so callers must have seen the opening bracket. A
    // missing closing bracket is tolerated.
    text.erase(0, 1);
    if (!text.empty() && text.back() == ']') text.pop_back();
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // "a,,b" gives three pieces with an empty one in the middle, which printSchemaBlock reports.
    // After "a," the start equals the size and the loop ends.
    while (start < text.size()) {
        const auto comma = text.find(',', start);
        const std::size_t end = comma == std::string::npos ? text.size() : comma;
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    for (auto& piece : pieces) trim(piece);
    return pieces;
}

}  // namespace

// Statement forms are tried by block name first, and whatever is left is written as a call. The
// tests are ordered: a nop without a jump target is dropped early, so the later nop case deals
// only with jumps.
void StepPrinter::printStep(std::ostringstream& out, const ast::Step& step, int indent) {
    const std::string& block = step.blockName;
    if (block == "__break__" || block == "__continue__") {
        writeIndent(out, indent);
        out << (block == "__break__" ? "break" : "continue") << '\n';
    } else if (block == "nop" && !step.fields.gotoTarget) {
        return;
    } else if (block == "set") {
        printSetBlock(out, step, indent);
    } else if (block == "math") {
        printMathBlock(out, step, indent);
    } else if (block == "if") {
        printIfBlock(out, step, indent);
    } else if (block == "wait_until") {
        printWaitBlock(out, step, indent);
    } else if (block == "return") {
        printFinishBlock(out, indent);
    } else if (block == "save_point") {
        printSavePointBlock(out, indent);
    } else if (block == "nop") {
        // The target can be dereferenced because the earlier nop test has already returned for a
        // step without one.
        JumpPrinter(m_state).printJump(out, *step.fields.gotoTarget, indent);
    } else {
        const schema::BlockDef* def = nullptr;
        if (m_state.options.schema != nullptr) {
            const auto found = m_state.options.schema->blocks.find(block);
            // Positional arguments need a declared order. A block the schema knows without one
            // goes to printGenericBlock, which names every argument.
            if (found != m_state.options.schema->blocks.end() && found->second.hasFieldOrder) def = &found->second;
        }
        if (def != nullptr) {
            printSchemaBlock(out, step, indent, *def, false);
        } else {
            printGenericBlock(out, step, indent);
        }
    }
}

void StepPrinter::printSetBlock(std::ostringstream& out, const ast::Step& step, int indent) {
    writeIndent(out, indent);
    const ast::Value* result = param(step, "result");
    const ast::Value* value = param(step, "value");
    if (result != nullptr && value != nullptr) {
        m_values.printValue(out, *result);
        out << " = ";
        m_values.printValue(out, *value);
    }
    out << '\n';
}

// Shortens a step whose result is also its left operand: x, ADD and 3 give "x += 3", and SET gives
// "x = 3". Otherwise the operation is written out in full.
void StepPrinter::printMathBlock(std::ostringstream& out, const ast::Step& step, int indent) {
    writeIndent(out, indent);
    const ast::Value* result = param(step, "result");
    const ast::Value* left = param(step, "left");
    const ast::Value* op = param(step, "op");
    const ast::Value* right = param(step, "right");
    if (result == nullptr || left == nullptr || op == nullptr || right == nullptr) {
        // All four parameters are needed to write an expression; a comment holds the place of the
        // step when one is absent.
        out << "/* invalid math block */\n";
        return;
    }
    const std::string target = plainName(result);
    const auto* opText = std::get_if<std::string>(op);
    const std::string opName = opText != nullptr ? *opText : std::string();
    // The empty test is needed because two operands that are not plain variables both yield an
    // empty name and would otherwise pass as the same variable. LAND and LOR have no compound
    // form, so they go to the full form below.
    if (!target.empty() && target == plainName(left) && (opName == "SET" || hasCompoundAssignment(opName))) {
        out << m_names.sanitized(target);
        if (opName == "SET") {
            out << " = ";
        } else {
            out << ' ' << mathOpToToken(opName) << "= ";
        }
        m_values.printValue(out, *right);
        out << '\n';
        return;
    }
    m_values.printValue(out, *result);
    out << " = ";
    m_values.printValue(out, *left);
    out << ' ' << mathOpToToken(opName) << ' ';
    m_values.printValue(out, *right);
    out << '\n';
}

// Says only that the three parts are present, not that the operator is a text; printComparison
// deals with that case.
bool StepPrinter::hasComparison(const ast::Step& step) {
    return param(step, "left") != nullptr && param(step, "op") != nullptr && param(step, "right") != nullptr;
}

// Writes nothing when a part is missing. With `negated` the operator is swapped for its opposite
// before it becomes a token, so GT turns into LE and is written as "<=", with the operands left in
// place.
void StepPrinter::printComparison(std::ostringstream& out, const ast::Step& step, bool negated) {
    if (!hasComparison(step)) return;
    const ast::Value* left = param(step, "left");
    const ast::Value* op = param(step, "op");
    const ast::Value* right = param(step, "right");
    m_values.printValue(out, *left);
    out << ' ';
    if (const auto* opText = std::get_if<std::string>(op)) {
        out << compareOpToToken(negated ? negatedCompareOp(*opText) : *opText);
    } else {
        // An operator that is not a word cannot be written; the text keeps its shape and the
        // warning tells verification not to trust it.
        warnUnprintableParam(step.blockName, "op", "the comparison operator is not a text");
        out << "==";
    }
    out << ' ';
    m_values.printValue(out, *right);
}

// Ends right after the condition, with no brace or line break, so that the caller can complete the
// line.
void StepPrinter::printIfCondition(std::ostringstream& out, const ast::Step& step, int indent) {
    writeIndent(out, indent);
    out << "if ";
    printComparison(out, step, false);
}

// Continues the line the caller has begun and stops after the last closing brace; the caller ends
// the line. An absent then branch still gets its braces, which an else needs before it.
void StepPrinter::printBranchBlocks(std::ostringstream& out, const ast::Step& step, int indent) {
    out << " {\n";
    // The printer is a temporary, but it works on the same PrintState, so what it records there
    // stays visible to the rest of the print.
    if (step.fields.thenBranch) LabelFlowPrinter(m_state).printBranchBody(out, *step.fields.thenBranch, indent + 4);
    writeIndent(out, indent);
    out << '}';
    if (step.fields.elseBranch) {
        out << " else {\n";
        LabelFlowPrinter(m_state).printBranchBody(out, *step.fields.elseBranch, indent + 4);
        writeIndent(out, indent);
        out << '}';
    }
}

void StepPrinter::printIfBlock(std::ostringstream& out, const ast::Step& step, int indent) {
    printIfCondition(out, step, indent);
    printBranchBlocks(out, step, indent);
    out << '\n';
}

void StepPrinter::printWaitBlock(std::ostringstream& out, const ast::Step& step, int indent) {
    writeIndent(out, indent);
    out << "wait_until";
    if (hasComparison(step)) {
        out << ' ';
        printComparison(out, step, false);
        if (const ast::Value* timeout = param(step, "timeout")) {
            out << ", ";
            if (const auto* milliseconds = std::get_if<std::int32_t>(timeout)) {
                // An integer timeout is in milliseconds and takes its shortest duration form: 1500
                // is written as "1.5s". Other values, such as a reference, are written as ordinary
                // values.
                out << formatDuration(*milliseconds);
            } else {
                m_values.printValue(out, *timeout);
            }
        }
    }
    // Called without a branch test, so a wait with no branches still gets an empty pair of braces.
    printBranchBlocks(out, step, indent);
    out << '\n';
}

void StepPrinter::printFinishBlock(std::ostringstream& out, int indent) {
    writeIndent(out, indent);
    out << "return\n";
}

void StepPrinter::printSavePointBlock(std::ostringstream& out, int indent) {
    writeIndent(out, indent);
    out << "save_point\n";
}

// Writes arguments by position along the declared order until one is missing, then the remaining
// ones by name. With the order a, b, c and values for a and c, the call holds a's value followed
// by "c: " and its value. `printed` links the two passes so that no parameter is written twice.
void StepPrinter::printSchemaBlock(std::ostringstream& out, const ast::Step& step, int indent,
                                  const schema::BlockDef& blockDef, bool headOnly) {
    writeIndent(out, indent);
    out << m_names.printableName("block", step.blockName) << '(';
    std::set<std::string> printed;
    bool stop = false;
    bool first = true;
    // Writes the separator on demand. An empty variadic list never calls it and so leaves no stray
    // comma.
    auto argument = [&]() -> std::ostringstream& {
        if (!first) out << ", ";
        first = false;
        return out;
    };
    auto fieldDef = [&](const std::string& name) -> const schema::ParamDef* {
        const auto found = blockDef.fields.find(name);
        return found == blockDef.fields.end() ? nullptr : &found->second;
    };
    auto listItem = [&](const std::string& name) {
        argument() << (PrinterNames::isNumericLiteralRef(name) ? name : m_names.sanitized(name));
    };

    for (const auto& field : blockDef.fieldOrder) {
        // Skipped without ending the positional run. The channel is not marked as printed, so the
        // second pass writes it by name.
        if (step.blockName == "run_event" && field == "channel") continue;
        const auto found = step.params.find(field);
        if (stop || found == step.params.end()) {
            // Once set, this stays set: a value written by position after a gap would be read as
            // belonging to the missing field.
            stop = true;
            continue;
        }
        const ast::Value& value = found->second;
        const schema::ParamDef* def = fieldDef(field);
        if (def != nullptr && def->variadic) {
            if (const auto* refs = std::get_if<std::vector<ast::Ref>>(&value)) {
                // Each reference becomes an argument of its own, without brackets around the list.
                for (const auto& ref : *refs) listItem(ref.name);
            } else if (const auto* text = std::get_if<std::string>(&value); text != nullptr && !text->empty() &&
                                                                             text->front() == '[') {
                for (const auto& piece : writtenListPieces(*text)) {
                    if (piece.empty()) {
                        warnUnprintableParam(step.blockName, field, "empty array element");
                    } else {
                        listItem(piece);
                    }
                }
            } else if (std::holds_alternative<std::vector<ast::ScalarValue>>(value)) {
                // The list is reported and then marked as printed below, so it appears in neither
                // pass.
                warnUnprintableParam(step.blockName, field, "a tuple list has no variadic form");
            } else {
                // A single value that is no list ends the positional run and is left for the named
                // pass, which writes it without the variadic warning.
                stop = true;
                continue;
            }
            printed.insert(field);
            continue;
        }
        printSchemaFieldValue(argument(), value, def);
        printed.insert(field);
    }

    // Takes what the positional run left, in the order of the parameter map. The warnings do not
    // stop the output; the argument is written all the same.
    for (const auto& [name, value] : step.params) {
        if (printed.count(name) != 0) continue;
        const schema::ParamDef* def = fieldDef(name);
        if (def == nullptr) {
            warnUnprintableParam(step.blockName, name, "block does not declare this parameter");
        } else if (def->variadic && isVariadicList(value)) {
            // Reached when a gap earlier in the field order ended the positional run before this
            // list could be spread out.
            warnUnprintableParam(step.blockName, name, "variadic parameters have no named form");
        }
        argument() << m_names.printableName("parameter", name) << ": ";
        printSchemaFieldValue(out, value, def);
    }
    out << ')';
    // With headOnly the line is left open after the parenthesis, and branches and line break are
    // up to the caller.
    if (headOnly) return;
    // A block with only an else branch still writes it, under an empty then branch.
    if (hasBranch(step)) printBranchBlocks(out, step, indent);
    out << '\n';
}

// Used without a schema, for a block it does not know, or for one with no field order. Every
// argument is named, so the text does not depend on position.
void StepPrinter::printGenericBlock(std::ostringstream& out, const ast::Step& step, int indent) {
    writeIndent(out, indent);
    out << m_names.printableName("block", step.blockName) << '(';
    const schema::BlockDef* def = nullptr;
    if (m_state.options.schema != nullptr) {
        const auto found = m_state.options.schema->blocks.find(step.blockName);
        // The definition is looked up again without asking for a field order: its field types
        // still guide how values are written.
        if (found != m_state.options.schema->blocks.end()) def = &found->second;
    }
    bool first = true;
    for (const auto& [name, value] : step.params) {
        if (!first) out << ", ";
        first = false;
        // Stays null without a definition, and the value is then written by its own type. An
        // undeclared parameter is reported only when the block itself is known.
        const schema::ParamDef* field = nullptr;
        if (def != nullptr) {
            const auto found = def->fields.find(name);
            if (found != def->fields.end()) {
                field = &found->second;
            } else {
                warnUnprintableParam(step.blockName, name, "block does not declare this parameter");
            }
        }
        out << m_names.printableName("parameter", name) << ": ";
        printSchemaFieldValue(out, value, field);
    }
    out << ')';
    if (hasBranch(step)) printBranchBlocks(out, step, indent);
    out << '\n';
}

// Lets the field's definition override the plain form of a value. Tuples come first, then
// durations, script names and string fields; a value that none of them claims goes to printValue.
void StepPrinter::printSchemaFieldValue(std::ostringstream& out, const ast::Value& value,
                                       const schema::ParamDef* fieldDef) {
    if (fieldDef == nullptr) {
        m_values.printValue(out, value);
        return;
    }
    if (!fieldDef->tupleItems.empty()) {
        if (const auto items = ast_utils::tupleValues(value, *fieldDef)) {
            out << '[';
            for (std::size_t i = 0; i < items->size(); ++i) {
                if (i != 0) out << ", ";
                // The values come as one flat list, so the remainder finds each one's definition:
                // with two items per tuple, index 3 uses definition 1. The recursion gives every
                // element the formatting of its own field.
                printSchemaFieldValue(out, ast::scalarToValue((*items)[i]),
                                      &fieldDef->tupleItems[i % fieldDef->tupleItems.size()]);
            }
            out << ']';
            return;
        }
    }
    const auto* text = std::get_if<std::string>(&value);
    if (fieldDef->format == "duration") {
        if (const auto* milliseconds = std::get_if<std::int32_t>(&value)) {
            // For example, 90000 is no whole number of hours or minutes and is written as "90s". A
            // value that is not an integer goes on to the tests below.
            out << formatDuration(*milliseconds);
            return;
        }
    }
    const auto& kinds = fieldDef->refKind;
    if (std::find(kinds.begin(), kinds.end(), "script") != kinds.end()) {
        if (text != nullptr) {
            // A script name given as text is written as an identifier, never quoted, so it matches
            // the name printed for the script's declaration.
            out << m_names.sanitized(*text);
        } else {
            m_values.printValue(out, value);
        }
        return;
    }
    if (fieldDef->type == "string" && text != nullptr) {
        // In a string field a text stays a quoted literal unless it is a declared name that is not
        // listed in nonStringGlobals and does not start like a reference. Without this, the text
        // "score" beside a listed variable called score would be written as that variable.
        const bool literal =
            m_state.sanitizedNames.count(*text) == 0 || m_state.nonStringGlobals.count(*text) != 0 ||
            PrinterValues::startsLikeReference(*text);
        if (literal) {
            printString(out, *text);
            return;
        }
    }
    m_values.printValue(out, value);
}

// Adds straight to the diagnostics instead of going through PrinterNames::warn, so the same
// problem in two steps is recorded twice.
void StepPrinter::warnUnprintableParam(const std::string& blockName, const std::string& paramName,
                                      const std::string& reason) {
    m_state.diagnostics.emplace_back(Severity::Warning, 700,
                             "parameter '" + paramName + "' of block '" + blockName + "' cannot be expressed in TWC: " +
                                 reason + " \xE2\x80\x94 the printed text will not parse",
                             DiagnosticCategory::Validation);
}

// Covers the same three shapes that printSchemaBlock handles in its positional run: references, a
// tuple list and a text with an opening bracket. The two must be kept in step, or the named pass
// would miss a list that has no named form.
bool StepPrinter::isVariadicList(const ast::Value& value) {
    if (std::holds_alternative<std::vector<ast::Ref>>(value) || std::holds_alternative<std::vector<ast::ScalarValue>>(value)) {
        return true;
    }
    const auto* text = std::get_if<std::string>(&value);
    return text != nullptr && !text->empty() && text->front() == '[';
}

}  // namespace stvcc::twc
