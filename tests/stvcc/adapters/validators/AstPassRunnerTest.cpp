// Tests of the pass runner: which passes run after errors, where it stops, and lenient modes.
#include <gtest/gtest.h>

#include "stvcc/adapters/validators/AstPassRunner.h"
#include "tests/stvcc/adapters/PassFixtures.h"

namespace stvcc::test {
namespace {

using namespace stvcc::passes;
using Lines = std::vector<std::string>;

// Three separate faults, an unknown block, a missing goto target and a duplicate name, must all be
// reported in one run. They are expected in line order, 2, 5 and 7, although the duplicate is a
// fault in a declaration and the others are in chains.
TEST(AstPassRunner, EarlyErrorsDoNotKeepLaterPassesFromRunning) {
    ast::Program p = program({chain("c", "device_start", {step("beep", {}, 2), step("set", {{"target", "x"}}, 3)}),
                              chain("d", "device_start", {gotoStep("nowhere", 5)})});
    p.vars = {var("x", ast::VarType::Float)};
    // Shares its name with the variable above. The lookup at the end expects a global, so the
    // duplicate is reported without replacing the first entry.
    p.consts = {constDecl("x", 1, ast::VarType::Int, 7)};
    const AstPassResult result = runAstPasses(p, testSchema());
    EXPECT_EQ(describe(result.diagnostics),
              (Lines{"error 102 @2: Unknown block: beep", "error 108 @5: Goto target label 'nowhere' does not exist",
                     "error 101 @7: Duplicate constant definition: x"}));
    EXPECT_EQ(result.stop, AstPassStop::Validation);
    EXPECT_STREQ(stopHeader(result.stop), "AST validation errors:");
    // Reference resolution ran: the text became a reference.
    EXPECT_EQ(result.program.pages[0].chains[0].steps[1].params.at("target"), ast::Value(global("x")));
    EXPECT_EQ(result.symbols.lookup("x")->type, SymbolType::Global);
}

// A reference-resolution error stops the compile before the configuration rules run.
TEST(AstPassRunner, ReferenceErrorsStopTheCompile) {
    ast::Program p = program({chain("c", "device_start", {step("set", {{"target", "v"}, {"value", "nope"}}, 2)})});
    // The second variable is there to break a configuration rule once a configuration exists. It
    // is the source of the additional error that only the server run below reports.
    p.vars = {var("v"), var("stvcfg_tmp", ast::VarType::Int, 4)};
    p.config = ast::ConfigDecl{};

    const AstPassResult compile = runAstPasses(p, testSchema());
    EXPECT_EQ(describe(compile.diagnostics),
              (Lines{"error 101 @2: Unknown reference 'nope' for parameter 'value' in block 'set'"}));
    EXPECT_EQ(compile.stop, AstPassStop::ReferenceResolution);
    EXPECT_STREQ(stopHeader(compile.stop), "Reference resolution errors:");
    // `v` is declared and could have been resolved, but a compile that stops here returns the
    // program with its texts still in place.
    EXPECT_EQ(compile.program.pages[0].chains[0].steps[0].params.at("target"), ast::Value(std::string("v")));

    // The server never stops between passes.
    const AstPassResult server = runAstPasses(p, testSchema(), {PassRunMode::Server, true});
    // No stop does not mean success: `succeeded()` is false here because of the errors, so callers
    // have to check it and not just `stop`.
    EXPECT_EQ(server.stop, AstPassStop::None);
    EXPECT_FALSE(server.succeeded());
    ASSERT_EQ(server.diagnostics.size(), 2u);
    // The reference error comes first and the configuration error second, which shows that the
    // later rules ran on a program with an unresolved reference.
    EXPECT_EQ(codeNumber(server.diagnostics[1].code), 677);
}

// One float variable given to an int parameter is run three ways. The message, code and line stay
// the same; only the severity changes, and with it whether the run succeeds.
TEST(AstPassRunner, IgnoringTypeErrorsDowngradesOnlyVariableTypes) {
    ast::Program p = program({chain("c", "device_start", {step("pick", {{"count", "f"}}, 2)})});
    p.vars = {var("f", ast::VarType::Float)};
    const std::string mismatch =
        "104 @2: Type mismatch for parameter 'count' in block 'pick': expected int, but variable $f is float";

    const AstPassResult lenient = runAstPasses(p, testSchema(), {PassRunMode::Compile, false});
    EXPECT_EQ(describe(lenient.diagnostics), (Lines{"warning " + mismatch}));
    EXPECT_TRUE(lenient.succeeded());

    const AstPassResult strict = runAstPasses(p, testSchema());
    EXPECT_EQ(describe(strict.diagnostics), (Lines{"error " + mismatch}));
    EXPECT_FALSE(strict.succeeded());

    // The server keeps the type check strict whatever it is asked.
    const AstPassResult server = runAstPasses(p, testSchema(), {PassRunMode::Server, false});
    EXPECT_EQ(describe(server.diagnostics), (Lines{"error " + mismatch}));
}

// An undeclared `w` gives two errors for one cause: the name is unknown, and the text left in its
// place then fails the type check. Both carry code 680 and a prefix naming the generator instead
// of their usual codes. The empty trigger of the first chain is not reported.
TEST(AstPassRunner, SecondValidationReportsGeneratorFaults) {
    ast::Program p = program({chain("c", "", {step("set", {{"target", "v"}}, 2)}),
                              chain("d", "device_start", {step("set", {{"target", "w"}}, 3)})});
    p.vars = {var("v")};
    const RevalidationResult result = revalidateGeneratedProgram(p, testSchema(), true);
    EXPECT_EQ(describe(result.errors),
              (Lines{"error 680 @3: internal error in the configuration code generator: Unknown reference 'w' for "
                     "parameter 'target' in block 'set'",
                     "error 680 @3: internal error in the configuration code generator: Type mismatch for parameter "
                     "'target' in block 'set': expected ref, got string"}));
    EXPECT_EQ(result.errors[0].category, DiagnosticCategory::Validation);
    // The program comes back with its references resolved even though there were errors: `v` in
    // the first chain is a reference by now.
    EXPECT_EQ(result.program.pages[0].chains[0].steps[0].params.at("target"), ast::Value(global("v")));
}

// Only the program is returned, so the caller gets no sign of the unknown name. What can be
// resolved becomes a reference, and 'nope' simply stays a text.
TEST(AstPassRunner, ResolveReferencesIgnoresDiagnostics) {
    ast::Program p = program({chain("c", "device_start", {step("set", {{"target", "v"}, {"value", "nope"}})})});
    p.vars = {var("v")};
    const ast::Program resolved = resolveReferences(p, testSchema());
    EXPECT_EQ(resolved.pages[0].chains[0].steps[0].params.at("target"), ast::Value(global("v")));
    EXPECT_EQ(resolved.pages[0].chains[0].steps[0].params.at("value"), ast::Value(std::string("nope")));
}

}  // namespace
}  // namespace stvcc::test
