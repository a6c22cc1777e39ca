// Tests of which constants count as inlined literals and which declarations stay.
#include "stvcc/ast_utils/InlinedLiteralConsts.h"

#include <gtest/gtest.h>

namespace stvcc::ast_utils {
namespace {

// The optional source name separates two cases below: a constant with a different name in the
// source is no candidate, while an equal source name changes nothing.
ast::ConstDecl stringConst(const std::string& name, const std::string& value,
                           std::optional<std::string> sourceName = std::nullopt) {
    ast::ConstDecl decl;
    decl.name = name;
    decl.type = ast::VarType::String;
    decl.value = value;
    decl.sourceName = std::move(sourceName);
    return decl;
}

ast::Step stepWith(const std::string& param, ast::Value value) {
    ast::Step step;
    step.blockName = "set";
    step.params[param] = std::move(value);
    return step;
}

ast::Program programWith(std::vector<ast::ConstDecl> consts, std::vector<ast::Step> steps,
                         ast::ParamMap triggerParams = {}) {
    ast::Program program;
    program.consts = std::move(consts);
    ast::Chain chain;
    chain.name = "c";
    chain.trigger.event = "device_start";
    chain.trigger.params = std::move(triggerParams);
    chain.steps = std::move(steps);
    program.pages.push_back({"p", {chain}});
    return program;
}

std::vector<ast::Ref> listOf(const std::string& name) { return {ast::Ref{ast::RefKind::Global, name}}; }

// Only a and d pass. The value of b differs from its name, c has the other source name C2, and
// number and reference hold no string. The step that uses a holds a plain reference, outside a
// list, so it does not keep the declaration of a.
TEST(InlinedLiteralConsts, CandidatesAreStringsNamingThemselves) {
    ast::ConstDecl number;
    number.name = "n";
    number.value = std::int32_t{3};
    ast::ConstDecl reference;
    reference.name = "r";
    reference.value = ast::Ref{ast::RefKind::Const, "r"};
    auto program = programWith({stringConst("a", "a"), stringConst("b", "other"), stringConst("c", "c", "C2"),
                                stringConst("d", "d", "d"), number, reference},
                               {stepWith("x", ast::Ref{ast::RefKind::Const, "a"})});
    EXPECT_EQ(collectInlinedLiteralConsts(program), (std::set<std::string>{"a", "d"}));
}

// By their values deep, trig and top would all be candidates. A reference list takes each of them
// out: one in an else branch inside a then branch, one in the trigger parameters, one in a
// top-level step. The references are of kind Global although the declarations are constants, so
// the name alone decides.
TEST(InlinedLiteralConsts, ReferenceListsAnywhereKeepTheDeclaration) {
    auto nested = stepWith("x", listOf("deep"));
    ast::Step outer;
    outer.blockName = "if";
    ast::Step inner;
    inner.blockName = "if";
    inner.fields.elseBranch = ast::Branch{std::vector<ast::Step>{nested}};
    outer.fields.thenBranch = ast::Branch{std::vector<ast::Step>{inner}};
    // A branch can hold a label in place of steps, so the walk over branches must cope with one
    // that has nothing to descend into.
    ast::Step labelBranch;
    labelBranch.blockName = "if";
    labelBranch.fields.thenBranch = ast::Branch{std::string("somewhere")};

    auto program = programWith(
        {stringConst("deep", "deep"), stringConst("trig", "trig"), stringConst("top", "top"),
         stringConst("kept", "kept")},
        {outer, labelBranch, stepWith("y", listOf("top"))}, {{"t", listOf("trig")}});
    EXPECT_EQ(collectInlinedLiteralConsts(program), (std::set<std::string>{"kept"}));
}

TEST(InlinedLiteralConsts, NoCandidatesGivesTheEmptySet) {
    EXPECT_TRUE(collectInlinedLiteralConsts(ast::Program{}).empty());
    EXPECT_TRUE(collectInlinedLiteralConsts(programWith({stringConst("a", "b")}, {})).empty());
}

}  // namespace
}  // namespace stvcc::ast_utils
