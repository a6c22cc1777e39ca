// Chains printed from their graphs: the structured form, its goto fallback, and the record every chain leaves.
#include <gtest/gtest.h>

#include <stdexcept>

#include "PrinterTestSupport.h"
#include "stvcc/twc/printer/VerifiedChainPrinter.h"
#include "StepBuilders.h"
#include "stvcc/twc/TwcParser.h"
#include "tests/stvcc/twc/BuiltInSchema.h"
#include "tests/stvcc/twc/ParserTestSupport.h"

namespace stvcc::twc {
namespace {

using testing::block;
using testing::builtInSchema;
using testing::ifStep;
using testing::jumpTo;
using testing::nopLabel;

// Gathers all three results of one print, so a case can check the text, the way it was reached and
// the messages together.
struct Printed {
    std::string body;     // the text after the declarations
    std::string records;  // "kind[:detail]" per chain
    std::string diagnostics;
};

// Builds chains directly from steps, for shapes that are awkward or impossible to write as text,
// such as a jump to a label that does not exist. Parsing an empty body supplies the declaration of
// x. The appended page and its chain have index 0, hence the 0.0 at the start of each record.
ast::Program withChain(std::vector<ast::Step> steps) {
    ast::Program program = testing::parseWithX("");
    ast::Chain chain;
    chain.name = "c";
    chain.trigger.event = "device_start";
    chain.steps = std::move(steps);
    program.pages.push_back({"", {chain}});
    return program;
}

// Both settings are optional: chains listed in gotoChains skip the structured form, and onChain is
// called with a chain before it is structured and may refuse it by throwing.
Printed printVerified(const ast::Program& program, std::set<TwcPrinter::ChainKey> gotoChains = {},
                      std::function<void(const ast::Chain&)> onChain = {}) {
    TwcPrinter printer(&builtInSchema(), true);
    // The settings have to be in place before print runs, and the records and diagnostics are read
    // only after it.
    printer.gotoChains = std::move(gotoChains);
    printer.onChain = std::move(onChain);
    // The loop map stays empty even for programs with loops, because this mode derives the nesting
    // from the chain's graph.
    const std::string text = printer.print(program, {});
    Printed out;
    const auto chains = text.find("\nchain ");
    // The offset skips the newline that anchors the search at the start of a line. If no chain was
    // printed, the whole text is kept, so a failure shows what came out instead.
    out.body = chains == std::string::npos ? text : text.substr(chains + 1);
    for (const auto& record : printer.chainPrints) {
        // The kind is written as its number, so reordering the kinds breaks the expected strings.
        // In the tables below, 0 is structured, 1 irreducible flow, 2 an action no path reaches, 3
        // an exception, 4 goto form on request and 5 a chain without a graph.
        out.records += std::to_string(record.page) + "." + std::to_string(record.chain) + " " +
                       std::to_string(record.kind) + (record.detail.empty() ? "" : ":" + record.detail) + "\n";
    }
    out.diagnostics = testing::dumpDiagnostics(printer.diagnostics);
    return out;
}

// The expected text shows that source labels do not survive: the structure is rebuilt from the
// flow, and loops or scopes get generated names only where a jump has to name them.
TEST(VerifiedChainPrinter, StructuredChainsNestAsTheirGraphsDo) {
    struct Case {
        const char* name;
        std::string chain;
        std::string printed;
    };
    // In the first case x > 1 jumps to A and the other path falls to goto B, so the two
    // assignments become the arms of one if and what follows B is printed once behind it. In the
    // second, break outer has to reach x = 0, which stands behind _scope_2, and continue outer has
    // to pass the inner while, so both name their target. In the last, wait_until cannot serve as
    // a loop condition, so its else arm leaves by break.
    const std::vector<Case> cases = {
        {"gotos and labels become nested blocks; an empty else is left out, an empty then kept",
         "chain c on device_start {\n"
         " if x > 1 { goto A }\n"
         " x = 1\n"
         " goto B\n"
         "A:\n"
         " x = 2\n"
         "B:\n"
         " if x == 2 { } else { x = 3 }\n"
         "}\n",
         "chain \"c\" on device_start {\n"
         "    if x > 1 {\n"
         "        x = 2\n"
         "    } else {\n"
         "        x = 1\n"
         "    }\n"
         "    if x == 2 {\n"
         "    } else {\n"
         "        x = 3\n"
         "    }\n"
         "}\n"},
        {"breaks and continues that leave more than the innermost loop name their target",
         "chain c on device_start {\n"
         " outer: while x < 10 {\n"
         "  while x < 5 {\n"
         "   x += 1\n"
         "   if x == 3 { break outer }\n"
         "   if x == 4 { continue outer }\n"
         "  }\n"
         "  x += 2\n"
         " }\n"
         " x = 0\n"
         "}\n",
         "chain \"c\" on device_start {\n"
         "    scope _exit {\n"
         "        _loop_0: while true {\n"
         "            scope _scope_2 {\n"
         "                if x < 10 {\n"
         "                    while x < 5 {\n"
         "                        x += 1\n"
         "                        if x == 3 {\n"
         "                            break _scope_2\n"
         "                        } else {\n"
         "                            if x == 4 {\n"
         "                                continue _loop_0\n"
         "                            }\n"
         "                        }\n"
         "                    }\n"
         "                    x += 2\n"
         "                    continue\n"
         "                }\n"
         "            }\n"
         "            x = 0\n"
         "            break _exit\n"
         "        }\n"
         "    }\n"
         "}\n"},
        {"jumps to one exit join where the chain ends",
         "chain c on device_start {\n"
         " if x > 1 { goto E }\n"
         " x = 1\n"
         " wait_until x == 2, 5s { } else { goto E }\n"
         " x = 4\n"
         "E:\n"
         " return\n"
         "}\n",
         "chain \"c\" on device_start {\n"
         "    if x > 1 {\n"
         "    } else {\n"
         "        x = 1\n"
         "        wait_until x == 2, 5s {\n"
         "            x = 4\n"
         "        }\n"
         "    }\n"
         "    return\n"
         "}\n"},
        {"a chain of nothing but routing steps keeps one, with the placement of the first",
         "chain c on device_start {\n"
         " @ui(id: \"n\", x: 1, y: 2)\n"
         " goto L\n"
         "L:\n"
         " nop\n"
         "}\n",
         "chain \"c\" on device_start {\n"
         "    @ui(id: \"n\", x: 1, y: 2)\n"
         "    nop\n"
         "}\n"},
        {"a loop whose head is no if tests inside an endless loop",
         "chain c on device_start {\n"
         "L:\n"
         " wait_until x == 2, 1s { x = 1\n goto L } else { }\n"
         " x = 3\n"
         "}\n",
         "chain \"c\" on device_start {\n"
         "    while true {\n"
         "        wait_until x == 2, 1s {\n"
         "            x = 1\n"
         "        } else {\n"
         "            break\n"
         "        }\n"
         "    }\n"
         "    x = 3\n"
         "}\n"},
    };
    for (const Case& c : cases) {
        const Printed printed = printVerified(testing::parseWithX(c.chain));
        EXPECT_EQ(printed.body, c.printed) << c.name;
        // Kind 0 is required for each case, so a chain that slips into goto form fails here even
        // if its flow is right.
        EXPECT_EQ(printed.records, "0.0 0\n") << c.name;
        EXPECT_EQ(printed.diagnostics, "") << c.name;
    }
}

TEST(VerifiedChainPrinter, ChainsThatCannotBeStructuredFallBackToGotoForm) {
    struct Case {
        const char* name;
        ast::Program program;
        // Puts the chain into gotoChains. Where it is false, the printer has to find out by itself
        // that the structured form fails.
        bool forced;
        std::string printed;
        std::string record;
        std::string diagnostics;
    };
    // Short form for x = value, the smallest step with a visible effect in the printed text.
    auto set = [](std::int32_t value) { return block("set").param("result", "x").param("value", value); };
    // Goto form writes each graph node under a numbered label and spells out every way onward,
    // even to the label on the next line. Leaving the chain becomes a break out of the enclosing
    // scope, while return needs no jump after it. In the third case the entry leaves at once, so
    // the break comes first and save_point is kept under _cfg_0 although nothing jumps there.
    // Routing steps vanish unless they carry a placement, as n1 does.
    const std::vector<Case> cases = {
        {"a chain the owner asks for in goto form",
         withChain({set(1), ifStep("x", "GT", 1).then({set(2)}), block("return")}), true,
         "    scope _cfg_exit {\n"
         "        _cfg_0:\n"
         "        x = 1\n"
         "        goto _cfg_1\n"
         "        _cfg_1:\n"
         "        if x > 1 {\n"
         "            goto _cfg_2\n"
         "        } else {\n"
         "            goto _cfg_3\n"
         "        }\n"
         "        _cfg_2:\n"
         "        x = 2\n"
         "        goto _cfg_3\n"
         "        _cfg_3:\n"
         "        return\n"
         "    }\n",
         "0.0 4\n", ""},
        // The chain keeps an entry: text without any step would have none and not compile.
        {"only routing steps", withChain({jumpTo("B"), nopLabel("B")}), true,
         "    scope _cfg_exit {\n"
         "        nop\n"
         "    }\n",
         "0.0 4\n", ""},
        {"an action no path reaches, behind an entry that leaves at once",
         withChain({jumpTo("E"), block("save_point"), nopLabel("E")}), false,
         "    scope _cfg_exit {\n"
         "        break _cfg_exit\n"
         "        _cfg_0:\n"
         "        save_point\n"
         "        break _cfg_exit\n"
         "    }\n",
         "0.0 2\n", ""},
        {"a placed routing step keeps its placement in goto form",
         withChain({set(1), block("nop").ui("n1"), block("save_point")}), true,
         "    scope _cfg_exit {\n"
         "        _cfg_0:\n"
         "        x = 1\n"
         "        goto _cfg_1\n"
         "        _cfg_1:\n"
         "        @ui(id: \"n1\")\n"
         "        goto _cfg_2\n"
         "        _cfg_2:\n"
         "        save_point\n"
         "        break _cfg_exit\n"
         "    }\n",
         "0.0 4\n", ""},
        {"irreducible flow",
         testing::parseWithX("chain c on device_start {\n if x > 0 { goto A } else { goto B }\nA:\n x = 1\nB:\n x = 2\n goto A\n}\n"),
         false,
         "    scope _cfg_exit {\n"
         "        _cfg_0:\n"
         "        if x > 0 {\n"
         "            goto _cfg_1\n"
         "        } else {\n"
         "            goto _cfg_2\n"
         "        }\n"
         "        _cfg_1:\n"
         "        x = 1\n"
         "        goto _cfg_2\n"
         "        _cfg_2:\n"
         "        x = 2\n"
         "        goto _cfg_1\n"
         "    }\n",
         "0.0 1\n", ""},
        {"routing steps in a cycle fail both forms", withChain({nopLabel("A").jump("B"), nopLabel("B").jump("A")}),
         false, "", "0.0 3:cycle of routing-only nodes\n",
         "500 cannot structure chain 'c': cycle of routing-only nodes"},
        {"a branching block the printer cannot write leaves what goto form wrote so far",
         withChain({block("custom").then({set(1)})}), false,
         "    scope _cfg_exit {\n"
         "        _cfg_0:\n",
         "0.0 3:unknown conditional block: custom\n",
         "500 cannot structure chain 'c': unknown conditional block: custom"},
        {"a chain without a graph is recorded as not printed", withChain({set(1), jumpTo("nowhere")}), false, "",
         "0.0 5:Goto target label 'nowhere' does not exist\n",
         "500 cannot structure chain 'c': Goto target label 'nowhere' does not exist"},
    };
    for (const Case& c : cases) {
        // The key is the page index followed by the chain index, so this selects the one chain of
        // each program.
        const Printed printed = printVerified(c.program, c.forced ? std::set<TwcPrinter::ChainKey>{{0, 0}}
                                                                  : std::set<TwcPrinter::ChainKey>{});
        // The header and the closing brace are expected even when the chain's body could not be
        // printed, so a failed chain does not break the text around it.
        EXPECT_EQ(printed.body, "chain \"c\" on device_start {\n" + c.printed + "}\n") << c.name;
        EXPECT_EQ(printed.records, c.record) << c.name;
        EXPECT_EQ(printed.diagnostics, c.diagnostics) << c.name;
    }
}

// Covers when the observer runs and what its exception does.
TEST(VerifiedChainPrinter, TheObserverSeesOnlyChainsItMayStructure) {
    const ast::Program program = withChain({block("save_point")});
    int seen = 0;
    auto count = [&](const ast::Chain&) { ++seen; };
    EXPECT_EQ(printVerified(program, {}, count).records, "0.0 0\n");
    EXPECT_EQ(printVerified(program, {{0, 0}}, count).records, "0.0 4\n");
    // Two prints but one call: the chain requested in goto form is not offered to the observer.
    EXPECT_EQ(seen, 1);

    // The exception must not escape from print. Its message becomes the detail of the record.
    const Printed refused = printVerified(program, {}, [](const ast::Chain&) { throw std::runtime_error("not this one"); });
    EXPECT_EQ(refused.records, "0.0 3:not this one\n");
    // After the refusal the chain is still written, in goto form; its first generated label is
    // enough to prove that.
    EXPECT_NE(refused.body.find("_cfg_0:"), std::string::npos) << refused.body;
}

// Checks the part of a branching statement before its opening brace, which is why no expected text
// ends in a brace or a line break.
TEST(VerifiedChainPrinter, ConditionHeadsOfEveryKind) {
    testing::PartPrint print(&builtInSchema());
    auto head = [&](const ast::Step& step) {
        std::ostringstream out;
        // The printer is created anew for each step, but all of them share the state of one
        // PartPrint.
        VerifiedChainPrinter(print.state).printConditionHead(out, step, 2);
        return out.str();
    };
    EXPECT_EQ(head(ifStep("x", "LE", 3)), "  if x <= 3");
    EXPECT_EQ(head(block("wait_until").param("left", "x").param("op", "EQ").param("right", 1).param("timeout", 1500)),
              "  wait_until x == 1, 1.5s");
    // Here the timeout is an ordinary call argument and stays 100, while wait_until above turns
    // its 1500 into a duration.
    EXPECT_EQ(head(block("semaphore_take").param("id", 1).param("timeout", 100)), "  semaphore_take(1, 100)");
    // This is the exception behind the record for the unknown conditional block in the fallback
    // table: the head cannot be written, so the chain fails.
    EXPECT_THROW(head(block("custom")), std::invalid_argument);
    // Stricter than StepPrinter, which reports a numeric operator and prints ==. Throwing makes
    // sure that no replaced comparison ends up in a text that is meant to match the graph.
    EXPECT_THROW(head(block("wait_until").param("left", "x").param("op", 3).param("right", 1)), std::invalid_argument);
}

}  // namespace
}  // namespace stvcc::twc
