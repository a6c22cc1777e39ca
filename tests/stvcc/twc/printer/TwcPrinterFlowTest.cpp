// Step lists with labels and jumps: which parts print as nested blocks and loops, which labels and gotos stay.
#include <gtest/gtest.h>

#include "PrinterTestSupport.h"
#include "stvcc/twc/printer/LabelFlowPrinter.h"
#include "StepBuilders.h"
#include "tests/stvcc/twc/ParserTestSupport.h"

namespace stvcc::twc {
namespace {

using namespace testing;
using Steps = std::vector<ast::Step>;

const char* const HEAD = "program \"p\"\n\nint x = 0\nint y = 0\n\nchain \"c\" {\n";

ast::Program parseChain(const std::string& body) {
    const auto parsed = parseText(std::string(HEAD) + body + "}\n");
    EXPECT_TRUE(parsed.ok) << parsed.diagnostics << "\n" << body;
    return parsed.program;
}

// The chain body as the printer writes it back, with its loops detected.
std::string reprinted(const std::string& body) {
    const std::string text = printProgram(parseChain(body), &fixtureSchema()).text;
    const std::size_t start = text.find("chain \"c\" {\n") + 12;
    return text.substr(start, text.size() - start - 2);
}

// A hand-built list at indent 0, with or without a loop detection result.
std::string printList(const Steps& steps, bool detect) {
    PartPrint print(&fixtureSchema());
    const auto loops = adapters::editor::LoopPatternDetector().detect(steps, "");
    std::ostringstream out;
    LabelFlowPrinter(print.state).printSteps(out, steps, 0, detect ? &loops : nullptr);
    return out.str();
}

StepBuilder pause(std::int32_t n) { return testing::block("delay").param("duration", n); }

// Loops as the text writes them are lowered by the parser and printed back as the same loops.
TEST(TwcPrinterFlow, LoopsPrintBackAsWritten) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"while with break and continue",
         "    while x < 3 {\n        if x == 1 {\n            break\n        }\n        if y == 2 {\n            continue\n"
         "        }\n        x += 1\n    }\n    y = 1\n"},
        {"endless loop", "    while true {\n        delay(1)\n        if x > 3 {\n            break\n        }\n    }\n"},
        {"do-while", "    do {\n        x += 1\n        delay(1)\n    } while x < 3\n"},
        {"do-while with continue",
         "    do {\n        x += 1\n        if x == 2 {\n            continue\n        }\n        delay(1)\n    } while x < 3\n"},
        {"do-while with continue and break",
         "    do {\n        if x == 2 {\n            continue\n        }\n        if x == 5 {\n            break\n        }\n"
         "    } while x != 3\n"},
        {"do-while whose body only continues", "    do {\n        continue\n    } while x <= 3\n"},
        {"loops inside loops",
         "    while x < 3 {\n        do {\n            y += 1\n            if y == 2 {\n                continue\n"
         "            }\n        } while y < 5\n        while true {\n            delay(1)\n            if y > 9 {\n"
         "                break\n            }\n        }\n        x += 1\n    }\n"},
        {"a jump to an outer loop stays a goto under the outer loop's label",
         "    _loop_0:\n    while x < 3 {\n        while y < 3 {\n            if y == 1 {\n                goto _loop_0\n"
         "            }\n            y += 1\n        }\n        x += 1\n    }\n"},
    };
    for (const auto& [what, body] : cases) EXPECT_EQ(reprinted(body), body) << what;
}

// The front end only ever nests the back edge in the then list; other sources may not.
TEST(TwcPrinterFlow, ANegatedWhileBreaksOnItsCondition) {
    const Steps steps = {ifStep("x", "LT", 3).label("_loop_0").otherwise(Steps{addTo("x", 1), jumpTo("_loop_0")}), pause(1)};
    EXPECT_EQ(printList(steps, true),
              "while true {\n    if x < 3 {\n        break\n    }\n    x += 1\n}\ndelay(1)\n");
}

TEST(TwcPrinterFlow, LabelBranchesNestAsBlocksOrStayJumps) {
    const Steps diamond = {ifStep("x", "GT", 1).then("A").otherwise("B"), pause(1).label("A"), pause(2), pause(3).label("B")};
    // Without loop detection the labels are not written: the branches must nest.
    EXPECT_EQ(printList(diamond, false), "if x > 1 {\n    delay(1)\n    delay(2)\n}\ndelay(3)\n");
    // With it, the labels are jumps no loop explains, and the list keeps them.
    EXPECT_EQ(printList(diamond, true),
              "if x > 1 {\n    goto A\n} else {\n    goto B\n}\nA:\ndelay(1)\ndelay(2)\nB:\ndelay(3)\n");

    const Steps withElse = {ifStep("x", "GT", 1).then("A").otherwise("B"), pause(1).label("A").jump("J"), pause(2).label("B"),
                            pause(3).label("J")};
    EXPECT_EQ(printList(withElse, false), "if x > 1 {\n    delay(1)\n} else {\n    delay(2)\n}\ndelay(3)\n");
}

TEST(TwcPrinterFlow, JumpsBackwardsKeepTheListInGotoForm) {
    const Steps steps = {pause(1).label("A"), pause(2).jump("A"), pause(3).jump("A"), pause(4)};
    EXPECT_EQ(printList(steps, false), "A:\ndelay(1)\ndelay(2)\ngoto A\ndelay(3)\ngoto A\ndelay(4)\n");
    // A jump to the very next step writes nothing, even in goto form.
    EXPECT_EQ(printList({jumpTo("B"), pause(1).label("B"), pause(2).jump("B")}, true), "B:\ndelay(1)\ndelay(2)\ngoto B\n");
}

TEST(TwcPrinterFlow, TrailingReturnsAreNotWritten) {
    EXPECT_EQ(printList({pause(1), testing::block("return"), testing::block("return")}, true), "delay(1)\n");
    EXPECT_EQ(reprinted("    delay(1)\n    goto done\n    delay(2)\n    done:\n    return\n"),
              "    delay(1)\n    goto done\n    delay(2)\n    done:\n    return\n");
}

TEST(TwcPrinterFlow, AWaitUntilIsNeverALoopHeader) {
    const Steps steps = {testing::block("wait_until").label("_loop_0").param("left", std::string("x"))
                             .param("op", std::string("LT")).param("right", 3).param("timeout", 1000)
                             .then(Steps{pause(1), jumpTo("_loop_0")})};
    EXPECT_EQ(printList(steps, true), "wait_until x < 3, 1s {\n    delay(1)\n    goto _loop_0\n}\n");
}

// A label must stand before a statement: one left at the end of a block, or directly before
// another label, used to make text the parser refuses.
TEST(TwcPrinterFlow, ALabelWithoutStatementGetsANop) {
    const std::string region = "    scope done {\n        if x > 1 {\n            break done\n        }\n        x = 2\n    }\n";
    const std::string printed = reprinted(region);
    EXPECT_EQ(printed, "    if x > 1 {\n        goto done_end\n    }\n    x = 2\n    done_end:\n    nop\n");
    EXPECT_EQ(reprinted(printed), printed);

    const Steps twoLabels = {ifStep("x", "GT", 1).then(Steps{jumpTo("B")}), nopLabel("A"), pause(1).label("B"),
                             jumpTo("A")};
    EXPECT_EQ(printList(twoLabels, true), "if x > 1 {\n    goto B\n}\nA:\nnop\nB:\ndelay(1)\ngoto A\n");
}

// A label branch that leads back to the if, or before it, cannot nest after it: it prints as
// jumps instead of nesting the list into itself without end.
TEST(TwcPrinterFlow, LabelBranchesLeadingBackwardsPrintAsJumps) {
    const Steps steps = {ifStep("x", "GT", 1).label("A").then("A").otherwise("B"), pause(1).label("B")};
    EXPECT_EQ(printList(steps, false), "if x > 1 {\n    goto A\n} else {\n    goto B\n}\ndelay(1)\n");
    const Steps viaJump = {pause(0).label("S"), ifStep("x", "GT", 1).then("A").otherwise("B"), jumpTo("S").label("A"),
                           pause(1).label("B")};
    EXPECT_EQ(printList(viaJump, false), "delay(0)\nif x > 1 {\n    goto A\n} else {\n    goto B\n}\ndelay(1)\n");
}

TEST(TwcPrinterFlow, ReferencedLabelsAreCollectedAtEveryDepth) {
    const Steps steps = {ifStep("x", "GT", 1).then(Steps{ifStep("y", "LT", 2).then("deep").otherwise(Steps{jumpTo("deeper")})})
                             .otherwise("other"),
                         pause(1).jump("top")};
    std::set<std::string> labels;
    collectReferencedLabels(steps, labels);
    EXPECT_EQ(labels, (std::set<std::string>{"deep", "deeper", "other", "top"}));
}

}  // namespace
}  // namespace stvcc::twc
