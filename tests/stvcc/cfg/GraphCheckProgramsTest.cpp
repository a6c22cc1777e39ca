// The three graph checks on programs as a user writes them: parsed by the real parser against
// the built-in schema, run through the AST passes, lowered, then checked. Lowered programs always
// form sound graphs and the built-in schema's only limits the range check reads are string
// capacities, so the integrity findings and the other range findings are shown on hand-built
// graphs in GraphChecksTest.
#include <gtest/gtest.h>

#include "stvcc/adapters/validators/AstPassRunner.h"
#include "stvcc/cfg/CfgLowering.h"
#include "stvcc/cfg/GraphChecks.h"
#include "stvcc/twc/TwcParser.h"
#include "tests/stvcc/twc/BuiltInSchema.h"

namespace stvcc::adapters::validators {
namespace {

using twc::testing::builtInSchema;

// One line per finding: "<code> <ui node ids> @<line>: <message>".
std::vector<std::string> graphFindings(const std::string& text) {
    const schema::Schema& schema = builtInSchema();
    auto parsed = twc::TwcParser().parse(text, schema, nullptr, "main.twc");
    if (!parsed.isOk()) {
        ADD_FAILURE() << "parse failed";
        return {};
    }
    const passes::AstPassResult checked = passes::runAstPasses(parsed.value(), schema);
    if (!checked.succeeded()) {
        ADD_FAILURE() << "the AST passes refused the program: " << checked.diagnostics.front().message;
        return {};
    }
    const cfg::Graph graph = CfgLowering().lower(checked.program);
    std::vector<std::string> lines;
    for (const Diagnostic& d : runGraphChecks(graph, schema, checked.symbols)) {
        std::string line = std::to_string(codeNumber(d.code));
        for (const auto& node : d.nodeIds) line += " " + node.kind + ":" + node.id;
        line += " @" + (d.spans.empty() ? std::string("-") : std::to_string(d.spans.front().startLine));
        lines.push_back(line + ": " + d.message);
    }
    return lines;
}

TEST(GraphCheckPrograms, FindingsOfProgramTexts) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a sound program has no findings",
         "program \"p\"\nint a = 0\nchain c {\n  on device_start\n  a = 1\n  delay(5s)\n}\n", {}},
        {"a step after finish is unreachable",
         "program \"p\"\nint a = 0\nchain c {\n  on device_start\n  a = 1\n  finish\n  a = 2\n}\n",
         {"301 step:207c67cb @7: Node 'node_0_0_2' in chain 'c' is unreachable from entry node"}},
        {"a labelled step nobody jumps to, after finish",
         "program \"p\"\nint a = 0\nchain c {\n  on device_start\n  finish\n  later: a = 2\n}\n",
         {"301 step:300ac735 @6: Node 'node_0_0_1' in chain 'c' is unreachable from entry node"}},
        {"a goto past steps leaves them unreachable, in the chain that holds them",
         "program \"p\"\nint a = 0\nchain ok {\n  on device_start\n  a = 1\n}\nchain skips {\n  on device_start\n"
         "  goto done\n  a = 2\n  a = 3\n  done: a = 4\n}\n",
         {"301 step:1267c7ed @10: Node 'node_0_1_1' in chain 'skips' is unreachable from entry node",
          "301 step:e1e7e5d8 @11: Node 'node_0_1_2' in chain 'skips' is unreachable from entry node"}},
        {"an endless loop is not a dead end",
         "program \"p\"\nint a = 0\nchain c {\n  on device_start\n  while true {\n    a = a + 1\n    delay(1s)\n  }\n}\n",
         {}},
        {"a goto loop with a way out is sound",
         "program \"p\"\nint a = 0\nchain c {\n  on device_start\n  top: a = a + 1\n  if a < 3 {\n    goto top\n  }\n}\n",
         {}},
        {"a network name longer than the device holds",
         "program \"p\"\nconst net = \"a-network-name-of-26-bytes\"\nconst pw = \"secret\"\nchain c {\n  on device_start\n"
         "  set_wifi_network(ssid: net, auth: WPA_WPA2, password: pw, mode: CLIENT)\n}\n",
         {"1003 step:5b22ed73 @6: Parameter 'ssid' in block 'set_wifi_network' node 'node_0_0_0': constant 'net' is 26 "
          "bytes (UTF-8), the device buffer takes at most 19"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(graphFindings(c.text), c.expected);
    }
}

}  // namespace
}  // namespace stvcc::adapters::validators
