// Program texts as a user writes them, parsed by the real parser against the built-in schema
// and run through the six passes.
#include <gtest/gtest.h>

#include "stvcc/adapters/validators/AstPassRunner.h"
#include "tests/stvcc/adapters/TwcFixtures.h"

namespace stvcc::test {
namespace {

using Lines = std::vector<std::string>;

struct PipelineRun {
    passes::AstPassResult result;
    Lines diagnostics;
};

PipelineRun runText(const std::string& text, const passes::AstPassOptions& options = {},
                    const schema::Schema& schema = builtInSchema()) {
    const std::optional<ast::Program> program = parseTwc(text, schema);
    // The parse failure is already recorded by then. The caller gets an empty run and continues,
    // so its own comparisons may fail as well; the parse message is the one to read first.
    if (!program) {
        return {};
    }
    PipelineRun run{passes::runAstPasses(*program, schema, options), {}};
    run.diagnostics = describe(run.result.diagnostics);
    return run;
}

TEST(TwcPipeline, ProgramsAndTheirFindings) {
    struct Case {
        const char* name;
        std::string text;
        passes::AstPassStop stop;
        Lines expected;
    };
    const Case cases[] = {
        {"a sound program",
         R"(program "p"
int counter = 0
float level = 0
chain boot {
  on device_start
  counter = 5
  level = counter
  if counter > 3 {
    counter = counter + 1
  }
  delay(5s)
}
)",
         passes::AstPassStop::None, {}},
        {"early errors do not hide later ones",
         R"(program "p"
int counter = 0
const counter = 1
chain a {
  on device_start
  beep(volume: 3)
  goto nowhere
}
chain a {
  on device_start
  counter = 1
}
)",
         passes::AstPassStop::Validation,
         {"error 102 @6: Unknown block: beep", "error 108 @7: Goto target label 'nowhere' does not exist",
          "error 101 @3: Duplicate constant definition: counter"}},
        {"an unknown name stops the run at reference resolution",
         R"(program "p"
int counter = 0
chain a {
  on device_start
  counter = speed
}
)",
         passes::AstPassStop::ReferenceResolution,
         {"error 101 @5: Unknown reference 'speed' for parameter 'value' in block 'set'"}},
        {"a number inside a bracketed list is no variable",
         R"(program "p"
int x = 0
chain a {
  on device_start
  diag(message: "m", args: [x, 5])
  sms("+1", "hi", x, 7)
}
)",
         passes::AstPassStop::ReferenceResolution,
         {"error 101 @5: Unknown reference '5' in array for parameter 'args' in block 'diag'",
          "error 101 @6: Unknown reference '7' in array for parameter 'args' in block 'sms'"}},
        {"a float variable where only int is taken",
         R"(program "p"
float level = 0
chain a {
  on device_start
  semaphore_give(level)
}
)",
         passes::AstPassStop::Validation,
         {"error 104 @5: Type mismatch for parameter 'id' in block 'semaphore_give': expected int, but variable "
          "$level is float"}},
    };
    for (const Case& c : cases) {
        const PipelineRun run = runText(c.text);
        EXPECT_EQ(run.diagnostics, c.expected) << c.name;
        EXPECT_EQ(run.result.stop, c.stop) << c.name;
    }
}

TEST(TwcPipeline, IgnoringTypeErrorsLetsTheRunContinue) {
    const std::string text = R"(program "p"
float level = 0
chain a {
  on device_start
  semaphore_give(level)
}
)";
    // With false as the second option, a compile run reports the float passed to an int parameter
    // as a warning and still succeeds.
    const PipelineRun lenient = runText(text, {passes::PassRunMode::Compile, false});
    EXPECT_TRUE(lenient.result.succeeded());
    ASSERT_EQ(lenient.diagnostics.size(), 1u);
    EXPECT_EQ(lenient.result.diagnostics[0].severity, Severity::Warning);
    // The same flag does not help in Server mode, where this program is still refused.
    EXPECT_FALSE(runText(text, {passes::PassRunMode::Server, false}).result.succeeded());
}

TEST(TwcPipeline, LocalConstantsFollowTheCatalogueAndTheTrigger) {
    const std::string text = R"(program "p"
string who = ""
int IN_0 = 0
chain a {
  on incoming_sms
  who = PHONE_NUMBER
}
chain b {
  on device_start
  who = SMS_MESSAGE
}
)";
    const PipelineRun withoutCatalogue = runText(text);
    // Without the catalogue IN_0 is an ordinary variable name. PHONE_NUMBER resolves in chain a
    // because its trigger is incoming_sms, while SMS_MESSAGE in chain b, which starts on
    // device_start, is unknown.
    EXPECT_EQ(withoutCatalogue.diagnostics,
              (Lines{"error 101 @10: Unknown reference 'SMS_MESSAGE' for parameter 'value' in block 'set'"}));

    const PipelineRun withCatalogue = runText(text, {}, builtInSchemaWithCatalogue());
    EXPECT_EQ(withCatalogue.diagnostics,
              (Lines{"error 106 @3: Variable 'IN_0' conflicts with reserved localConst name"}));
    EXPECT_EQ(withCatalogue.result.stop, passes::AstPassStop::Validation);
}

TEST(TwcPipeline, ConfiguredProgram) {
    const PipelineRun run = runText(R"(program "p"
config "0b5e1b4c-7f6a-4c7e-9a51-3d7c2b1e0f11" {
  param int speed = 60 (id: 1, rom: 1, label: "Speed")
}
chain a {
  on device_start
  speed = 1
}
)");
    // The assignment is the single finding, so the parameter name itself resolves and only writing
    // to it is refused.
    EXPECT_EQ(run.diagnostics, (Lines{"error 673 @7: Parameter 'speed' is read-only: 'set' writes it (copy it into a "
                                      "variable to change it)"}));
}

}  // namespace
}  // namespace stvcc::test
