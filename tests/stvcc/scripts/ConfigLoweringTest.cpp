// Tests of configuration lowering and of the service module's program text.
#include <gtest/gtest.h>

#include "stvcc/scripts/ConfigLowering.h"
#include "stvcc/scripts/ServiceModuleText.h"
#include "tests/stvcc/scripts/ConfigFixtures.h"

namespace stvcc::config {
namespace {

using config_test::configured;
using config_test::section;

// The schema is shared and handed out by const reference; a test that needs a different one has to
// alter a copy.
const schema::Schema& schema() { return twc::testing::builtInSchema(); }

std::vector<std::string> lines(const std::string& text) {
    // Only text ended by a newline counts as a line: "a\nb" gives just "a". An empty line in
    // between is kept as an empty string.
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::vector<std::string> chainNames(const ast::Page& page) {
    std::vector<std::string> names;
    for (const ast::Chain& chain : page.chains) names.push_back(chain.name);
    return names;
}

// Parameters leave no trace in the module's text, so a section with one parameter and an empty
// section give the same result. What depends on the parameters is checked on the lowered program
// instead.
TEST(ServiceModuleText, OnlyTheScriptIdShapesIt) {
    const std::string text = serviceModuleText(section("  param int a = 0 (id: 1, rom: 1)\n"));
    EXPECT_EQ(serviceModuleText(section("")), text);

    ast::ConfigDecl other = section("");
    // Sixteen bytes of 0xAB are written as "ab" sixteen times, which is the tail of the command
    // name expected below.
    other.scriptId.fill(0xAB);
    const auto mine = lines(text);
    const auto theirs = lines(serviceModuleText(other));
    ASSERT_EQ(mine.size(), 25u);
    // The loop indexes both lists with one counter, so their lengths have to match before it
    // starts.
    ASSERT_EQ(theirs.size(), mine.size());
    for (std::size_t i = 0; i < mine.size(); ++i) {
        // Index 6 is the seventh line, the constant with the script id. It is the one line allowed
        // to differ and is checked separately after the loop.
        if (i == 6) continue;
        EXPECT_EQ(theirs[i], mine[i]) << "line " << i + 1;
    }
    EXPECT_EQ(mine[6], "const stvcfg_command = \"STVCFG_" + std::string(config_test::SCRIPT_ID_HEX) + "\"");
    EXPECT_EQ(theirs[6], "const stvcfg_command = \"STVCFG_abababababababababababababababab\"");
    EXPECT_EQ(mine[3], "string stvcfg_answer = \"" + std::string(95, ' ') + "\"");
}

TEST(ServiceModuleText, ParsesCleanlyWithTheBuiltInSchema) {
    twc::TwcParser parser;
    auto parsed = parser.parse(serviceModuleText(section("")), schema(), nullptr, "");
    ASSERT_TRUE(parsed.isOk()) << parsed.error().front().message;
    EXPECT_TRUE(parser.warnings().empty());
    const ast::Program& module = parsed.value();
    ASSERT_EQ(module.pages.size(), 1u);
    EXPECT_EQ(module.pages[0].name, "stvcfg");
    // The barrier chain exists in the module's own text only: after lowering, the service page
    // holds just the other two chains.
    EXPECT_EQ(chainNames(module.pages[0]), (std::vector<std::string>{"stvcfg_barrier", "stvcfg_init", "stvcfg_set"}));
    // These are the five stvcfg_ variables that lowering appends after the program's own variables
    // and its parameters.
    EXPECT_EQ(module.vars.size(), 5u);
    EXPECT_EQ(module.consts.size(), 1u);
    EXPECT_EQ(module.scripts.size(), 2u);
}

TEST(ConfigLowering, AProgramWithoutSectionComesBackAsItWas) {
    ast::Program program = configured("  param int a = 0 (id: 1, rom: 1)\n");
    // Without its section the parameter is gone too, so an empty variable list and a single page
    // show that neither parameters nor service parts were added.
    program.config.reset();
    const LoweredProgram lowered = lower(program, schema());
    EXPECT_TRUE(lowered.diagnostics.empty());
    EXPECT_EQ(lowered.descriptor, ConfigDescriptor{});
    EXPECT_EQ(lowered.program.vars.size(), 0u);
    EXPECT_EQ(lowered.program.pages.size(), 1u);
    EXPECT_EQ(lowered.program.version, program.version);
}

TEST(ConfigLowering, EveryChainWaitsAndTheModuleJoinsAsItsOwnPage) {
    // The ids run against the declaration order (speed has 2, apn has 1), so the expected variable
    // order below can only come from the order of declaration. Chains b and d have no steps, which
    // covers a wait placed in an empty chain.
    const ast::Program program = configured(
        "  param int speed = 5 (id: 2, rom: 1)\n  param string apn = \"net\" (id: 1, rom: 2, size: 8)\n",
        "int own = 0\n"
        "page \"one\" {\n  chain a on device_start {\n    own = 1\n  }\n  chain b on device_start {\n  }\n}\n"
        "page \"two\" {\n  chain c on device_start {\n    own = 2\n  }\n  chain d on device_start {\n  }\n}\n");
    ASSERT_TRUE(program.config);
    const LoweredProgram lowered = lower(program, schema());
    ASSERT_TRUE(lowered.diagnostics.empty()) << lowered.diagnostics.front().message;
    const ast::Program& out = lowered.program;

    EXPECT_FALSE(out.config);
    EXPECT_EQ(out.version, 6);
    std::vector<std::string> vars;
    for (const ast::VarDecl& var : out.vars) vars.push_back(var.name);
    // The program's own variables come first, then the parameters, then those of the service
    // module.
    EXPECT_EQ(vars, (std::vector<std::string>{"own", "speed", "apn", "stvcfg_ready", "stvcfg_stored", "stvcfg_answer",
                                              "stvcfg_arg", "stvcfg_arg_2"}));
    EXPECT_EQ(out.vars[2].type, ast::VarType::String);
    EXPECT_EQ(out.vars[2].init, ast::Value(std::string("net")));
    // The variable keeps the place of the parameter it was made from, so a later message about it
    // can point into the section.
    EXPECT_EQ(out.vars[2].span, program.config->params[1].span);
    EXPECT_EQ(out.vars[1].init, ast::Value(5));
    ASSERT_EQ(out.consts.size(), 1u);
    EXPECT_EQ(out.consts[0].name, "stvcfg_command");
    ASSERT_EQ(out.scripts.size(), 2u);
    EXPECT_EQ(out.scripts[0].name, "stvcfg_init");
    // The loop bound in the init script is the number of parameters, here two.
    EXPECT_NE(out.scripts[0].code.find("i < 2; i++"), std::string::npos);
    EXPECT_EQ(out.scripts[1].name, "stvcfg_set");
    // The setter holds the same tag as the descriptor. It refuses a command carrying another tag,
    // so two different values would make the settings file useless against this program.
    EXPECT_NE(out.scripts[1].code.find("new tag{} = \"" + lowered.descriptor.schemaTag + "\";"), std::string::npos);

    ASSERT_EQ(out.pages.size(), 3u);
    EXPECT_EQ(out.pages[2].name, "stvcfg");
    EXPECT_EQ(chainNames(out.pages[2]), (std::vector<std::string>{"stvcfg_init", "stvcfg_set"}));
    // Only the program's own two pages are compared; the service page is added after them and has
    // no counterpart in the input.
    for (std::size_t p = 0; p < 2; ++p) {
        for (std::size_t c = 0; c < 2; ++c) {
            const ast::Chain& chain = out.pages[p].chains[c];
            const ast::Chain& before = program.pages[p].chains[c];
            SCOPED_TRACE(chain.name);
            // Exactly one step is added, at the front. The original steps have to follow
            // unchanged, so a goes from one step to two and b from none to one.
            ASSERT_EQ(chain.steps.size(), before.steps.size() + 1);
            EXPECT_EQ(chain.steps[0].fields.label, std::optional<std::string>("stvcfg_wait"));
            EXPECT_EQ(std::vector<ast::Step>(chain.steps.begin() + 1, chain.steps.end()), before.steps);
        }
    }
    // The descriptor is made from the program as it was before lowering, since the lowered one no
    // longer has a section to describe.
    EXPECT_EQ(lowered.descriptor, describe(program));
}

TEST(ConfigLowering, ATooLargeDescriptorLeavesTheProgramAlone) {
    // The hint is written to both files, so they hold over 140000 bytes: too much for the
    // archive's 65536, yet below the unpacked limit of 262144.
    const ast::Program program =
        configured("  param int a = 0 (id: 1, rom: 1, hint: \"" + std::string(70000, 'h') + "\")\n");
    const LoweredProgram lowered = lower(program, schema());
    ASSERT_EQ(lowered.diagnostics.size(), 1u);
    EXPECT_EQ(lowered.diagnostics[0].code, diagCode(678));
    // On an error the section is still there and no variables have been added, so the caller gets
    // its input back and not a half-lowered program.
    EXPECT_TRUE(lowered.program.config);
    EXPECT_EQ(lowered.program.vars.size(), program.vars.size());
    EXPECT_EQ(lowered.program.version, program.version);
}

TEST(ConfigLowering, GeneratorFaultsAreInternalErrors) {
    // Two chains, with the fault in the second, so that the message has to name the right one.
    ast::Program drawn = configured("  param int a = 0 (id: 1, rom: 1)\n",
                                    "chain first on device_start {\n}\nchain drawn on device_start {\n}\n");
    drawn.pages[0].chains[1].edges.push_back(ast::EditorChainEdge{"x", "y", 0});

    // Without the delay block the barrier does not parse.
    schema::Schema noDelay = schema();
    noDelay.blocks.erase("delay");

    // The program and the schema are held by reference, so the objects behind them have to outlive
    // the table.
    struct Case {
        const char* what;
        const ast::Program& program;
        const schema::Schema& schema;
        std::string message;
    };
    // The second case has both faults but expects a single message about the module, which fixes
    // the order: the module is parsed before the drawn edges are reported.
    const Case cases[] = {
        {"drawn edges", drawn, schema(),
         "internal error in the configuration code generator: chain 'drawn' is given as canvas edges"},
        {"a schema without delay", drawn, noDelay,
         "internal error in the configuration code generator: the service module does not parse: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LoweredProgram lowered = lower(c.program, c.schema);
        ASSERT_EQ(lowered.diagnostics.size(), 1u);
        const Diagnostic& error = lowered.diagnostics[0];
        EXPECT_EQ(error.code, diagCode(680));
        EXPECT_EQ(error.severity, Severity::Error);
        EXPECT_EQ(error.category, DiagnosticCategory::Validation);
        // Only the start is compared, because in the second case the parser's own message follows
        // the colon.
        EXPECT_EQ(error.message.substr(0, c.message.size()), c.message);
        EXPECT_EQ(error.spans, std::vector<Span>{*c.program.config->span});
    }
}

}  // namespace
}  // namespace stvcc::config
