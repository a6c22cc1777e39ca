// One step: statements for set, math, if, wait_until, return and save_point, and the call form
// of every other block, with or without the schema's field order.
#include <variant>

#include "stvcc/ast_utils/TupleValues.h"
#include "stvcc/twc/printer/TwcPrinter.h"

namespace stvcc::twc {

namespace {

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
    return {};
}

bool hasBranch(const ast::Step& step) { return step.fields.thenBranch || step.fields.elseBranch; }

void trim(std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The pieces of a list written as text ("[a, b, 3]"), cut at every comma; a comma at the very
// end leaves no empty piece behind it.
std::vector<std::string> writtenListPieces(std::string text) {
    text.erase(0, 1);
    if (!text.empty() && text.back() == ']') text.pop_back();
    std::vector<std::string> pieces;
    std::size_t start = 0;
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

void TwcPrinter::printStep(std::ostringstream& out, const ast::Step& step, int indent) const {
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
        printJump(out, *step.fields.gotoTarget, indent);
    } else {
        const schema::BlockDef* def = nullptr;
        if (schema != nullptr) {
            const auto found = schema->blocks.find(block);
            if (found != schema->blocks.end() && found->second.hasFieldOrder) def = &found->second;
        }
        if (def != nullptr) {
            printSchemaBlock(out, step, indent, *def, false);
        } else {
            printGenericBlock(out, step, indent);
        }
    }
}

void TwcPrinter::printSetBlock(std::ostringstream& out, const ast::Step& step, int indent) const {
    writeIndent(out, indent);
    const ast::Value* result = param(step, "result");
    const ast::Value* value = param(step, "value");
    if (result != nullptr && value != nullptr) {
        printValue(out, *result);
        out << " = ";
        printValue(out, *value);
    }
    out << '\n';
}

void TwcPrinter::printMathBlock(std::ostringstream& out, const ast::Step& step, int indent) const {
    writeIndent(out, indent);
    const ast::Value* result = param(step, "result");
    const ast::Value* left = param(step, "left");
    const ast::Value* op = param(step, "op");
    const ast::Value* right = param(step, "right");
    if (result == nullptr || left == nullptr || op == nullptr || right == nullptr) {
        out << "/* invalid math block */\n";
        return;
    }
    const std::string target = plainName(result);
    const auto* opText = std::get_if<std::string>(op);
    const std::string opName = opText != nullptr ? *opText : std::string();
    if (!target.empty() && target == plainName(left) && (opName == "SET" || hasCompoundAssignment(opName))) {
        out << sanitized(target);
        if (opName == "SET") {
            out << " = ";
        } else {
            out << ' ' << mathOpToToken(opName) << "= ";
        }
        printValue(out, *right);
        out << '\n';
        return;
    }
    printValue(out, *result);
    out << " = ";
    printValue(out, *left);
    out << ' ' << mathOpToToken(opName) << ' ';
    printValue(out, *right);
    out << '\n';
}

bool TwcPrinter::hasComparison(const ast::Step& step) {
    return param(step, "left") != nullptr && param(step, "op") != nullptr && param(step, "right") != nullptr;
}

bool TwcPrinter::startsLikeReference(const std::string& text) {
    return !text.empty() && std::string_view("$@#%[\"").find(text.front()) != std::string_view::npos;
}

void TwcPrinter::printComparison(std::ostringstream& out, const ast::Step& step, bool negated) const {
    if (!hasComparison(step)) return;
    const ast::Value* left = param(step, "left");
    const ast::Value* op = param(step, "op");
    const ast::Value* right = param(step, "right");
    printValue(out, *left);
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
    printValue(out, *right);
}

void TwcPrinter::printIfCondition(std::ostringstream& out, const ast::Step& step, int indent) const {
    writeIndent(out, indent);
    out << "if ";
    printComparison(out, step, false);
}

void TwcPrinter::printBranchBlocks(std::ostringstream& out, const ast::Step& step, int indent) const {
    out << " {\n";
    if (step.fields.thenBranch) printBranchBody(out, *step.fields.thenBranch, indent + 4);
    writeIndent(out, indent);
    out << '}';
    if (step.fields.elseBranch) {
        out << " else {\n";
        printBranchBody(out, *step.fields.elseBranch, indent + 4);
        writeIndent(out, indent);
        out << '}';
    }
}

void TwcPrinter::printIfBlock(std::ostringstream& out, const ast::Step& step, int indent) const {
    printIfCondition(out, step, indent);
    printBranchBlocks(out, step, indent);
    out << '\n';
}

void TwcPrinter::printWaitBlock(std::ostringstream& out, const ast::Step& step, int indent) const {
    writeIndent(out, indent);
    out << "wait_until";
    if (hasComparison(step)) {
        out << ' ';
        printComparison(out, step, false);
        if (const ast::Value* timeout = param(step, "timeout")) {
            out << ", ";
            if (const auto* milliseconds = std::get_if<std::int32_t>(timeout)) {
                out << formatDuration(*milliseconds);
            } else {
                printValue(out, *timeout);
            }
        }
    }
    printBranchBlocks(out, step, indent);
    out << '\n';
}

void TwcPrinter::printFinishBlock(std::ostringstream& out, int indent) const {
    writeIndent(out, indent);
    out << "return\n";
}

void TwcPrinter::printSavePointBlock(std::ostringstream& out, int indent) const {
    writeIndent(out, indent);
    out << "save_point\n";
}

void TwcPrinter::printSchemaBlock(std::ostringstream& out, const ast::Step& step, int indent,
                                  const schema::BlockDef& blockDef, bool headOnly) const {
    writeIndent(out, indent);
    out << printableName("block", step.blockName) << '(';
    std::set<std::string> printed;
    bool stop = false;
    bool first = true;
    auto argument = [&]() -> std::ostringstream& {
        if (!first) out << ", ";
        first = false;
        return out;
    };
    auto fieldDef = [&](const std::string& name) -> const schema::ParamDef* {
        const auto found = blockDef.fields.find(name);
        return found == blockDef.fields.end() ? nullptr : &found->second;
    };
    auto listItem = [&](const std::string& name) { argument() << (isNumericLiteralRef(name) ? name : sanitized(name)); };

    for (const auto& field : blockDef.fieldOrder) {
        if (step.blockName == "run_event" && field == "channel") continue;
        const auto found = step.params.find(field);
        if (stop || found == step.params.end()) {
            stop = true;
            continue;
        }
        const ast::Value& value = found->second;
        const schema::ParamDef* def = fieldDef(field);
        if (def != nullptr && def->variadic) {
            if (const auto* refs = std::get_if<std::vector<ast::Ref>>(&value)) {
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
                warnUnprintableParam(step.blockName, field, "a tuple list has no variadic form");
            } else {
                stop = true;
                continue;
            }
            printed.insert(field);
            continue;
        }
        printSchemaFieldValue(argument(), value, def);
        printed.insert(field);
    }

    for (const auto& [name, value] : step.params) {
        if (printed.count(name) != 0) continue;
        const schema::ParamDef* def = fieldDef(name);
        if (def == nullptr) {
            warnUnprintableParam(step.blockName, name, "block does not declare this parameter");
        } else if (def->variadic && isVariadicList(value)) {
            warnUnprintableParam(step.blockName, name, "variadic parameters have no named form");
        }
        argument() << printableName("parameter", name) << ": ";
        printSchemaFieldValue(out, value, def);
    }
    out << ')';
    if (headOnly) return;
    // A block with only an else branch still writes it, under an empty then branch.
    if (hasBranch(step)) printBranchBlocks(out, step, indent);
    out << '\n';
}

void TwcPrinter::printGenericBlock(std::ostringstream& out, const ast::Step& step, int indent) const {
    writeIndent(out, indent);
    out << printableName("block", step.blockName) << '(';
    const schema::BlockDef* def = nullptr;
    if (schema != nullptr) {
        const auto found = schema->blocks.find(step.blockName);
        if (found != schema->blocks.end()) def = &found->second;
    }
    bool first = true;
    for (const auto& [name, value] : step.params) {
        if (!first) out << ", ";
        first = false;
        const schema::ParamDef* field = nullptr;
        if (def != nullptr) {
            const auto found = def->fields.find(name);
            if (found != def->fields.end()) {
                field = &found->second;
            } else {
                warnUnprintableParam(step.blockName, name, "block does not declare this parameter");
            }
        }
        out << printableName("parameter", name) << ": ";
        printSchemaFieldValue(out, value, field);
    }
    out << ')';
    if (hasBranch(step)) printBranchBlocks(out, step, indent);
    out << '\n';
}

void TwcPrinter::printSchemaFieldValue(std::ostringstream& out, const ast::Value& value,
                                       const schema::ParamDef* fieldDef) const {
    if (fieldDef == nullptr) {
        printValue(out, value);
        return;
    }
    if (!fieldDef->tupleItems.empty()) {
        if (const auto items = ast_utils::tupleValues(value, *fieldDef)) {
            out << '[';
            for (std::size_t i = 0; i < items->size(); ++i) {
                if (i != 0) out << ", ";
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
            out << formatDuration(*milliseconds);
            return;
        }
    }
    const auto& kinds = fieldDef->refKind;
    if (std::find(kinds.begin(), kinds.end(), "script") != kinds.end()) {
        if (text != nullptr) {
            out << sanitized(*text);
        } else {
            printValue(out, value);
        }
        return;
    }
    if (fieldDef->type == "string" && text != nullptr) {
        const bool literal =
            sanitizedNames.count(*text) == 0 || nonStringGlobals.count(*text) != 0 || startsLikeReference(*text);
        if (literal) {
            printString(out, *text);
            return;
        }
    }
    printValue(out, value);
}

void TwcPrinter::warnUnprintableParam(const std::string& blockName, const std::string& paramName,
                                      const std::string& reason) const {
    diagnostics.emplace_back(Severity::Warning, 700,
                             "parameter '" + paramName + "' of block '" + blockName + "' cannot be expressed in TWC: " +
                                 reason + " \xE2\x80\x94 the printed text will not parse",
                             DiagnosticCategory::Validation);
}

bool TwcPrinter::hasLabelBranches(const ast::Step& step) {
    auto isLabel = [](const ast::OptionalBranch& branch) {
        return branch && std::holds_alternative<std::string>(*branch);
    };
    return step.blockName == "if" && (isLabel(step.fields.thenBranch) || isLabel(step.fields.elseBranch));
}

bool TwcPrinter::isVariadicList(const ast::Value& value) {
    if (std::holds_alternative<std::vector<ast::Ref>>(value) || std::holds_alternative<std::vector<ast::ScalarValue>>(value)) {
        return true;
    }
    const auto* text = std::get_if<std::string>(&value);
    return text != nullptr && !text->empty() && text->front() == '[';
}

}  // namespace stvcc::twc
