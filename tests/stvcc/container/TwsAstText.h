// One-line texts of container reader output: values, steps, chains and declarations.
#pragma once

// Compact one-line texts of reader output, so a test compares a whole chain or step with one literal.
#include <sstream>
#include <string>

#include "stvcc/ast/Program.h"

namespace stvcc::tws_test {

// Declared ahead because scalarText and valueText call each other: a tuple prints its items as
// scalars, and a scalar prints as a value.
inline std::string valueText(const ast::Value& value);

// Widening the scalar first gives tuple items the same format as plain values.
inline std::string scalarText(const ast::ScalarValue& scalar) {
    return valueText(ast::scalarToValue(scalar));
}

// The form shows the type, so 2 and 2.0 differ: the integer prints as 2, the float as 2f. Strings
// are quoted but not escaped. Floats use the stream's default six digits, so values that differ
// beyond those look equal. An alternative not tested here prints as nothing.
inline std::string valueText(const ast::Value& value) {
    std::ostringstream out;
    if (const auto* integer = std::get_if<std::int32_t>(&value)) {
        out << *integer;
    } else if (const auto* real = std::get_if<float>(&value)) {
        out << *real << "f";
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        out << '"' << *text << '"';
    } else if (const auto* ref = std::get_if<ast::Ref>(&value)) {
        out << ast::refKindSigil(ref->kind) << ref->name;
    } else if (const auto* refs = std::get_if<std::vector<ast::Ref>>(&value)) {
        out << "[";
        for (std::size_t i = 0; i < refs->size(); ++i) {
            out << (i ? "," : "") << ast::refKindSigil((*refs)[i].kind) << (*refs)[i].name;
        }
        out << "]";
    } else if (const auto* tuple = std::get_if<std::vector<ast::ScalarValue>>(&value)) {
        out << "(";
        for (std::size_t i = 0; i < tuple->size(); ++i) {
            out << (i ? "," : "") << scalarText((*tuple)[i]);
        }
        out << ")";
    }
    return out.str();
}

// Gives "a=1 b=2" in the iteration order of the map; an empty map gives an empty text.
inline std::string paramsText(const ast::ParamMap& params) {
    std::string text;
    for (const auto& [name, value] : params) {
        text += (text.empty() ? "" : " ") + name + "=" + valueText(value);
    }
    return text;
}

// Declared ahead because a branch can hold steps, and a step can hold branches.
inline std::string stepsText(const std::vector<ast::Step>& steps);

// A branch to a label prints as the bare label, an inline branch as its steps in braces, so the
// two cannot be confused for an ordinary label.
inline std::string branchText(const ast::Branch& branch) {
    if (const auto* label = std::get_if<std::string>(&branch)) {
        return *label;
    }
    return "{" + stepsText(std::get<std::vector<ast::Step>>(branch)) + "}";
}

// "label: block(params) ?then :else >goto", steps joined by "; ".
inline std::string stepText(const ast::Step& step) {
    // Parts that are not set leave no trace. A step "first" of block B with a=1, an inline
    // then-branch calling C and a goto to "end" reads "first: B(a=1) ?{C()} >end".
    std::string text;
    if (step.fields.label) {
        text += *step.fields.label + ": ";
    }
    text += step.blockName + "(" + paramsText(step.params) + ")";
    if (step.fields.thenBranch) {
        text += " ?" + branchText(*step.fields.thenBranch);
    }
    if (step.fields.elseBranch) {
        text += " :" + branchText(*step.fields.elseBranch);
    }
    if (step.fields.gotoTarget) {
        text += " >" + *step.fields.gotoTarget;
    }
    return text;
}

inline std::string stepsText(const std::vector<ast::Step>& steps) {
    std::string text;
    for (const ast::Step& step : steps) {
        text += (text.empty() ? "" : "; ") + stepText(step);
    }
    return text;
}

// A chain without steps keeps both inner spaces: "name on event() {  }".
inline std::string chainText(const ast::Chain& chain) {
    return chain.name + " on " + chain.trigger.event + "(" + paramsText(chain.trigger.params) + ") { " +
           stepsText(chain.steps) + " }";
}

// The order is fixed as variables, constants, scripts, whatever their order in the source. "@"
// introduces the source name where one is set, and "=" the initial value, as in "int n@old=1;
// const int k=2; script s".
inline std::string declarationsText(const ast::Program& program) {
    std::string text;
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
    for (const ast::VarDecl& var : program.vars) {
        add(std::string(ast::varTypeText(var.type)) + " " + var.name + (var.sourceName ? "@" + *var.sourceName : "") +
            (var.init ? "=" + valueText(*var.init) : ""));
    }
    for (const ast::ConstDecl& constant : program.consts) {
        add("const " + std::string(ast::varTypeText(constant.type)) + " " + constant.name +
            (constant.sourceName ? "@" + *constant.sourceName : "") + "=" + valueText(constant.value));
    }
    for (const ast::ScriptDecl& script : program.scripts) {
        add("script " + script.name + (script.sourceName ? "@" + *script.sourceName : ""));
    }
    return text;
}

}  // namespace stvcc::tws_test
