// Tests of the symbol table and of name resolution: numbering, clashes, reserved and unknown names.
#include <gtest/gtest.h>

#include "stvcc/adapters/validators/NameResolutionPass.h"
#include "tests/stvcc/adapters/PassFixtures.h"

namespace stvcc::test {
namespace {

using adapters::validators::NameResolutionPass;
using Lines = std::vector<std::string>;

// Names share one space across kinds. A second define returns false and leaves the first entry
// untouched, so `x` is still the global with index 3 and not the constant with index 4.
TEST(SymbolTable, DefinesANameOnceWhateverItsKind) {
    SymbolTable table;
    EXPECT_TRUE(table.define("x", SymbolType::Global, 3));
    EXPECT_FALSE(table.define("x", SymbolType::Const, 4));
    EXPECT_EQ(table.lookup("x"), (Symbol{"x", SymbolType::Global, 3}));
    EXPECT_EQ(table.lookup("y"), std::nullopt);
}

// The table answers look-ups by name through its own index; copies and moves must answer from
// their own symbols, never from the table they came from.
TEST(SymbolTable, CopiesAndMovesAnswerFromTheirOwnSymbols) {
    // Held in an optional so that the test can destroy the source table before any look-up is
    // made.
    std::optional<SymbolTable> original(std::in_place);
    for (int i = 0; i < 100; ++i) original->define("v" + std::to_string(i), SymbolType::Global, static_cast<std::uint16_t>(i));
    SymbolTable copy = *original;
    SymbolTable assigned;
    // Gives the target a symbol of its own before the copy, to show that assignment replaces the
    // old content instead of merging with it; `old` must be gone below.
    assigned.define("old", SymbolType::Const, 1);
    assigned = copy;
    // Moving out of *original leaves the optional engaged with a moved-from table, which the reset
    // then destroys. An index in copy, assigned or moved that still referred to that table would
    // now dangle.
    SymbolTable moved = std::move(*original);
    original.reset();
    for (const SymbolTable* table : {&copy, &assigned, &moved}) {
        ASSERT_NE(table->find("v42"), nullptr);
        EXPECT_EQ(table->find("v42")->index, 42);
        EXPECT_EQ(table->find("old"), nullptr);
        EXPECT_EQ(table->size(), 100u);
    }
    SymbolTable moveAssigned;
    moveAssigned = std::move(moved);
    EXPECT_EQ(moveAssigned.find("v7")->index, 7);
    // The moved-from table is read on purpose: its index must not go on naming symbols that have
    // left it, so the look-up has to give null.
    EXPECT_EQ(moved.find("v7"), nullptr);
    // Clearing must empty the index along with the symbols. If `v7` lingered there, the define
    // below would return false and the old kind would still be found.
    moveAssigned.clear();
    EXPECT_EQ(moveAssigned.find("v7"), nullptr);
    EXPECT_TRUE(moveAssigned.define("v7", SymbolType::Script, 9));
    EXPECT_EQ(moveAssigned.find("v7")->type, SymbolType::Script);
}

// Equality compares what the tables hold, not the order in which it was entered. The kind and
// index of a symbol count as well as its name.
TEST(SymbolTable, EqualWhenHoldingTheSameSymbolsInAnyOrder) {
    SymbolTable first;
    first.define("a", SymbolType::Global, 0);
    first.define("b", SymbolType::Const, 1);
    SymbolTable reordered;
    reordered.define("b", SymbolType::Const, 1);
    reordered.define("a", SymbolType::Global, 0);
    EXPECT_EQ(first, reordered);

    SymbolTable otherIndex;
    otherIndex.define("a", SymbolType::Global, 0);
    // Same names and kinds as the first table, but `b` has index 2 instead of 1, which is enough
    // to differ.
    otherIndex.define("b", SymbolType::Const, 2);
    SymbolTable fewer;
    fewer.define("a", SymbolType::Global, 0);
    EXPECT_FALSE(first == otherIndex);
    // Compared in both directions, since a test that merely looked up the left table's symbols in
    // the right one would call the smaller table equal.
    EXPECT_FALSE(first == fewer);
    EXPECT_FALSE(fewer == first);
}

// Variables, constants and scripts are counted from 0 separately, by position in their list. A
// refused duplicate still uses up its position, so later indexes do not shift.
TEST(NameResolutionPass, NumbersEachKindSeparately) {
    ast::Program p = program({});
    // The second `a` is refused but occupies index 2, so `c` gets 3.
    p.vars = {var("a"), var("b", ast::VarType::Int, 2), var("a", ast::VarType::Int, 3), var("c")};
    // `b` is refused because a variable already has that name, though it holds constant index 1.
    p.consts = {constDecl("K", 1), constDecl("b", 2, ast::VarType::Int, 5)};
    p.scripts = {scriptDecl("s1"), scriptDecl("s1", "", 7)};
    p.config = ast::ConfigDecl{};
    ast::ParamDecl speed;
    speed.symbol = "speed";
    ast::ParamDecl inputState;
    inputState.symbol = "IN_STATE";
    inputState.span = lineSpan(9);
    ast::ParamDecl clash;
    clash.symbol = "K";
    clash.span = lineSpan(10);
    ast::ParamDecl limit;
    limit.symbol = "limit";
    p.config->params = {speed, inputState, clash, limit};

    NameResolutionPass pass;
    const Lines found = describe(pass.validate(p, withLocalConsts(testSchema(), {{"IN_STATE", 300}}), nullptr));
    EXPECT_EQ(found, (Lines{
                         "error 101 @3: Duplicate variable definition: a",
                         "error 101 @5: Duplicate constant definition: b",
                         "error 101 @7: Duplicate script definition: s1",
                         "error 669 @9: Parameter 'IN_STATE' conflicts with reserved localConst name",
                         "error 669 @10: Parameter 'K' is already declared",
                     }));
    // validate fills the table, so it has to be read after that call.
    const SymbolTable& table = pass.symbolTable();
    EXPECT_EQ(table.lookup("a"), (Symbol{"a", SymbolType::Global, 0}));
    EXPECT_EQ(table.lookup("c"), (Symbol{"c", SymbolType::Global, 3}));
    EXPECT_EQ(table.lookup("b"), (Symbol{"b", SymbolType::Global, 1}));  // the constant does not replace it
    // The program does not declare this mandatory constant, so it is added behind its own
    // constants: K has 0, the refused `b` has 1, and ANY_TEXT gets 2.
    EXPECT_EQ(table.lookup("ANY_TEXT"), (Symbol{"ANY_TEXT", SymbolType::Const, 2}));
    EXPECT_EQ(table.lookup("s1"), (Symbol{"s1", SymbolType::Script, 0}));
    // Parameters are numbered after the four variables; the reserved one takes no index.
    EXPECT_EQ(table.lookup("speed"), (Symbol{"speed", SymbolType::Global, 4}));
    // The clash with K does take an index, unlike the reserved name: speed is 4, the refused K is
    // 5, limit is 6.
    EXPECT_EQ(table.lookup("limit"), (Symbol{"limit", SymbolType::Global, 6}));
    // A reserved name keeps the number given by the catalogue, outside the counting of the other
    // kinds.
    EXPECT_EQ(table.lookup("IN_STATE"), (Symbol{"IN_STATE", SymbolType::LocalConst, 300}));
}

// A mandatory constant that the program declares itself keeps its own position, 1 here. Adding it
// again would either raise a duplicate or move it to index 2.
TEST(NameResolutionPass, MandatoryConstantIsNotEnteredTwice) {
    ast::Program p = program({});
    p.consts = {constDecl("X", 1), constDecl("ANY_TEXT", "")};
    NameResolutionPass pass;
    EXPECT_TRUE(pass.validate(p, testSchema(), nullptr).empty());
    EXPECT_EQ(pass.symbolTable().lookup("ANY_TEXT"), (Symbol{"ANY_TEXT", SymbolType::Const, 1}));
}

// Reserved names come from the catalogue applied to the schema, not from a file next to
// wherever the tool was started.
TEST(NameResolutionPass, ReservedNamesComeFromTheAppliedCatalogue) {
    ast::Program p = program({});
    p.vars = {var("IN_0", ast::VarType::Int, 1)};
    p.consts = {constDecl("IN_0", 1, ast::VarType::Int, 2)};

    NameResolutionPass withoutCatalogue;
    // Without a catalogue IN_0 is an ordinary name, so the variable is accepted and the constant
    // after it is the duplicate.
    EXPECT_TRUE(withoutCatalogue.validate(p, testSchema(), nullptr).size() == 1);  // only the duplicate
    EXPECT_EQ(withoutCatalogue.symbolTable().lookup("IN_0")->type, SymbolType::Global);

    NameResolutionPass withCatalogue;
    EXPECT_EQ(describe(withCatalogue.validate(p, withLocalConsts(testSchema(), {{"IN_0", 10}}), nullptr)),
              (Lines{"error 106 @1: Variable 'IN_0' conflicts with reserved localConst name",
                     "error 106 @2: Constant 'IN_0' conflicts with reserved localConst name",
                     "error 101 @2: Duplicate constant definition: IN_0"}));
}

TEST(NameResolutionPass, ReportsReferencesToUndeclaredNames) {
    ast::Step nested = step("set", {{"value", localConst("SMS_MESSAGE")}}, 4);
    // The kind of a reference must match, not just its name: `v` exists as a variable, so
    // constant("v") is still unknown.
    ast::Step outer = step("if", {{"left", script("main")}, {"right", constant("v")}}, 3);
    outer.fields.thenBranch = ast::Branch(std::vector<ast::Step>{nested});
    // The last step holds its references in a list, whose elements are checked one by one: the
    // number 1 needs no look-up, `gone` is unknown, and IN_0 is found in the catalogue.
    ast::Program p = program({
        chain("a", "device_start",
              {step("set", {{"target", global("v")}, {"value", global("nope")}}, 2), outer}),
        chain("b", "incoming_sms",
              {step("set", {{"value", localConst("SMS_MESSAGE")}}, 6),
               step("set", {{"value", std::vector<ast::ScalarValue>{1, global("gone"), localConst("IN_0")}}}, 7)}),
    });
    p.vars = {var("v")};
    NameResolutionPass pass;
    EXPECT_EQ(describe(pass.validate(p, withLocalConsts(testSchema(), {{"IN_0", 1}}), nullptr)),
              (Lines{"error 101 @2: Unknown global variable: nope",
                     "error 101 @3: Unknown script: main",
                     "error 101 @3: Unknown constant: v",
                     "error 106 @4: LocalConst 'SMS_MESSAGE' is not available from current trigger",
                     "error 101 @7: Unknown global variable: gone"}));
}

// Indexes are 16 bits wide; a declaration past the last index is reported instead of
// silently sharing index 0 with the first one.
TEST(NameResolutionPass, ReportsDeclarationsBeyondTheSixteenBitIndexRange) {
    ast::Program p = program({});
    // Declares v0 to v65536, one more than 16 bits can number. Cut to 16 bits, index 65536 would
    // become 0 and collide with v0.
    for (int i = 0; i < 65537; ++i) {
        p.vars.push_back(var(std::string("v").append(std::to_string(i))));
    }
    p.vars.back().span = lineSpan(5);
    NameResolutionPass pass;
    EXPECT_EQ(describe(pass.validate(p, testSchema(), nullptr)),
              (Lines{"error 101 @5: Too many variable definitions: v65536 would take index 65536, beyond the "
                     "16-bit limit of 65536"}));
    // 65535 is the last usable index and must still be given out; the variable after it is left
    // out of the table altogether.
    EXPECT_EQ(pass.symbolTable().lookup("v65535")->index, 65535);
    EXPECT_EQ(pass.symbolTable().lookup("v65536"), std::nullopt);
}

}  // namespace
}  // namespace stvcc::test
