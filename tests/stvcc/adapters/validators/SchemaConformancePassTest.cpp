// Tests of schema conformance findings, their spans, and one execution domain per program.
#include <gtest/gtest.h>

#include "stvcc/adapters/validators/SchemaConformancePass.h"
#include "tests/stvcc/adapters/PassFixtures.h"

namespace stvcc::test {
namespace {

using adapters::validators::SchemaConformancePass;
using Lines = std::vector<std::string>;

Lines check(const ast::Program& p) {
    SchemaConformancePass pass;
    return describe(pass.validate(p, testSchema(), nullptr));
}

// Besides the texts, the cases fix how far checking goes after a finding. An unknown trigger or
// block ends the check of its own parameters or branches, while an unsupported branch is reported
// and then visited all the same.
TEST(SchemaConformancePass, ReportsEachFindingWithItsTextAndSpan) {
    struct Case {
        const char* name;
        ast::Program program;
        Lines expected;
    };
    ast::Step elseStep = step("delay", {{"duration", 5}}, 4);
    elseStep.fields.elseBranch = ast::Branch(std::vector<ast::Step>{step("bogus", {}, 5)});
    // In the variadic case the plain `arg` is the first instance and numbered ones start at 2, so
    // arg_1 is refused while arg_2, arg_10 and even arg_02 pass. A suffix that is empty, not a
    // number or too large is refused, and the reports come in name order, not in the order given.
    // In the timer case `period` is reported twice: once as required by `jitter`, once as required
    // by the trigger.
    const Case cases[] = {
        {"free segment is a warning", program({chain("c", "", {step("delay", {}, 2)}, 1)}),
         {"warning 102 @1: Chain has no trigger (free segment) \u2014 will not compile"}},
        {"unknown trigger skips its parameters", program({chain("c", "boot", {}, 1, {{"x", 1}})}),
         {"error 102 @1: Unknown trigger: boot"}},
        {"unknown trigger parameter",
         program({chain("c", "device_start", {}, 1, {{"x", 1}})}),
         {"error 103 @1: Unknown trigger parameter 'x' for trigger 'device_start'"}},
        {"variadic instances", program({chain("c", "incoming_command", {}, 1,
                                              {{"command", "A"}, {"arg", 1}, {"arg_2", 1}, {"arg_10", 1}, {"arg_02", 1},
                                               {"arg_1", 1}, {"arg_", 1}, {"arg_x", 1}, {"arg_99999999999", 1}})}),
         {"error 103 @1: Unknown trigger parameter 'arg_' for trigger 'incoming_command'",
          "error 103 @1: Unknown trigger parameter 'arg_1' for trigger 'incoming_command'",
          "error 103 @1: Unknown trigger parameter 'arg_99999999999' for trigger 'incoming_command'",
          "error 103 @1: Unknown trigger parameter 'arg_x' for trigger 'incoming_command'"}},
        {"missing and co-required trigger fields", program({chain("c", "timer", {}, 1, {{"jitter", 1}})}),
         {"error 105 @1: Parameter 'jitter' requires 'period' for trigger 'timer'",
          "error 105 @1: Parameter 'jitter' requires 'phase' for trigger 'timer'",
          "error 105 @1: Missing required parameter 'period' for trigger 'timer'"}},
        {"unknown block is reported once, its branches unvisited",
         program({chain("c", "device_start", {[] {
                             ast::Step s = step("beep", {}, 2);
                             // The unknown block inside the branch must stay unreported, because
                             // the schema cannot say whether `beep` may have a branch at all.
                             s.fields.thenBranch = ast::Branch(std::vector<ast::Step>{step("bogus", {}, 3)});
                             return s;
                         }()})}),
         {"error 102 @2: Unknown block: beep"}},
        {"unknown and missing block parameters",
         program({chain("c", "device_start", {step("set", {{"value", 1}, {"speed", 2}}, 2)})}),
         {"error 103 @2: Unknown parameter 'speed' for block 'set'",
          "error 105 @2: Missing required parameter 'target' for block 'set'"}},
        {"else branch without support is still checked", program({chain("c", "device_start", {elseStep})}),
         {"error 103 @4: Block 'delay' does not support else branch", "error 102 @5: Unknown block: bogus"}},
        {"nop steps are skipped with their branches", program({chain("c", "device_start", {[] {
                                                              ast::Step s = labelled("L", 2);
                                                              // A label step does no work of its own, so even an
                                                              // unknown block hung beneath it goes unreported.
                                                              s.fields.thenBranch = ast::Branch(
                                                                  std::vector<ast::Step>{step("bogus", {}, 3)});
                                                              return s;
                                                          }()})}),
         {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check(c.program), c.expected) << c.name;
    }
}

// The first chain with a known trigger sets the domain of the program, here 'program' through
// device_start. Blocks are compared with the domain of their own chain: in chain b `filter_pass`
// and `return` fit 'filter' and `delay` does not, although `delay` would fit the program's domain.
TEST(SchemaConformancePass, KeepsOneExecutionDomainPerProgram) {
    ast::Program p = program({
        chain("a", "device_start", {}, 1),
        chain("b", "can_frame", {step("filter_pass", {}, 3), step("return", {}, 4), step("delay", {}, 5)}, 2),
        chain("c", "device_start", {step("filter_pass", {}, 7)}, 6),
        chain("d", "boot", {step("filter_pass", {}, 9)}, 8),
    });
    EXPECT_EQ(check(p), (Lines{
                            "error 104 @2: Cannot mix 'program' and 'filter' execution domains in one program",
                            "error 104 @5: Block 'delay' belongs to 'program', but this chain uses the 'filter' "
                            "execution domain",
                            "error 104 @7: Block 'filter_pass' belongs to 'filter', but this chain uses the 'program' "
                            "execution domain",
                            "error 102 @8: Unknown trigger: boot",
                        }));
}

TEST(SchemaConformancePass, DiagnosticsWithoutSpanCarryNone) {
    SchemaConformancePass pass;
    // The chain is built without a line, so it has no span to hand on. The finding must then carry
    // an empty list and not a made-up position.
    const Diagnostics found = pass.validate(program({chain("c", "boot", {})}), testSchema(), nullptr);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].spans.empty());
    EXPECT_EQ(found[0].category, DiagnosticCategory::Validation);
    // One object serves several programs: the second call starts clean.
    EXPECT_TRUE(pass.validate(program({}), testSchema(), nullptr).empty());
}

}  // namespace
}  // namespace stvcc::test
