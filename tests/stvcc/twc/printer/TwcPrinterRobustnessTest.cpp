// Whatever shape a step list has, detection and printing end, throw nothing and stay in bounds.
#include <gtest/gtest.h>

#include <random>

#include "PrinterTestSupport.h"
#include "stvcc/twc/printer/LabelFlowPrinter.h"
#include "StepBuilders.h"
#include "tests/stvcc/twc/ParserTestSupport.h"

namespace stvcc::twc {
namespace {

using namespace testing;
using Steps = std::vector<ast::Step>;

// Builds reproducible step lists with no regard for whether they make sense. The seed fixes every
// choice, and the test attaches it to each failure, so a failing seed rebuilds the same list.
class RandomSteps {
public:
    explicit RandomSteps(unsigned seed) : m_random(seed) {}

    // The depth limits the recursion: a step may ask branch for a nested list, which comes back
    // here one level lower. The size runs from 0 to 8, so empty lists are covered too.
    Steps list(int depth) {
        Steps steps(pick(8));
        for (auto& step : steps) step = this->step(depth);
        return steps;
    }

private:
    // Both ends of the range are included: pick(1) is a coin toss, and pick(6) reaches the last of
    // seven entries. A new table entry needs the matching argument raised by one.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(m_random); }

    // The pool is small on purpose of coverage: steps can share a label, and a jump can name one
    // that no step carries.
    std::string label() {
        static const char* const LABELS[] = {"A", "B", "_loop_0", "_loop_0_end", "_loop_0_cond", "_loop_1", "B_end"};
        return LABELS[pick(6)];
    }

    // At depth 0 the first test fails before a number is drawn, so the branch is a label and the
    // recursion ends.
    ast::Branch branch(int depth) {
        if (depth > 0 && pick(1) == 0) return list(depth - 1);
        return label();
    }

    ast::Step step(int depth) {
        static const char* const BLOCKS[] = {"nop", "if", "wait_until", "delay", "return", "goto", "math", "__break__"};
        // Only the block name is replaced below, so whatever ifStep set stays on a step that then
        // becomes a nop or a delay.
        ast::Step step = ifStep("x", pick(1) == 0 ? "LT" : "GT", 1);
        step.blockName = BLOCKS[pick(7)];
        if (step.blockName == "goto") step.params["label"] = label();
        if (pick(2) == 0) step.fields.label = label();
        if (pick(2) == 0) step.fields.gotoTarget = label();
        if (pick(2) == 0) step.fields.thenBranch = branch(depth);
        // The two branches are drawn independently, then with a chance of one in three and else
        // with one in four, so an else without a then occurs as well.
        if (pick(3) == 0) step.fields.elseBranch = branch(depth);
        return step;
    }

    std::mt19937 m_random;
};

TEST(TwcPrinterRobustness, RandomLabelAndJumpShapesPrintWithoutFault) {
    for (unsigned seed = 0; seed < 500; ++seed) {
        RandomSteps random(seed);
        const Steps steps = random.list(2);
        const auto detected = adapters::editor::LoopPatternDetector().detect(steps, "");
        // Detection may fail on such input, but it has to be consistent: ok is true exactly when
        // no goto is left unresolved.
        EXPECT_EQ(detected.ok, detected.unresolvedGotos.empty()) << seed;
        for (const bool withLoops : {false, true}) {
            ast::Program program;
            program.name = "random";
            ast::Chain chain;
            chain.name = "c";
            chain.steps = steps;
            program.pages.push_back(ast::Page{"", {chain}});
            TwcPrinter::ChainLoops loops;
            // The loops are looked up by chain name, so this key has to equal chain.name above.
            if (withLoops) loops["c"] = detected;
            const TwcPrinter printer(&fixtureSchema());
            EXPECT_NO_THROW(printer.print(program, loops)) << seed;
            // Every loop entered while printing the list is left again.
            PartPrint print(&fixtureSchema());
            std::ostringstream out;
            // The steps are printed once more through the part printer, because its state can be
            // inspected afterwards, which the whole-program call above does not offer.
            LabelFlowPrinter(print.state).printSteps(out, steps, 0, withLoops ? &detected : nullptr);
            EXPECT_TRUE(print.state.loopStack.empty()) << seed;
        }
    }
}

TEST(TwcPrinterRobustness, NestingAsDeepAsTheParserReadsPrintsBack) {
    std::string body;
    // One level is kept free below the parser's limit. Each level compares with its own number, so
    // a lost or swapped level shows up in the chain dump.
    const int depth = TwcParser::MAX_NESTING - 1;
    for (int i = 0; i < depth; ++i) body += "if x > " + std::to_string(i) + " {\n";
    body += "x = 1\n";
    for (int i = 0; i < depth; ++i) body += "}\n";
    const auto parsed = parseText("program \"p\"\nint x = 0\nchain c {\n" + body + "}\n");
    ASSERT_TRUE(parsed.ok) << parsed.diagnostics;
    const Printed printed = printProgram(parsed.program, &fixtureSchema());
    const auto reread = parseText(printed.text);
    ASSERT_TRUE(reread.ok) << reread.diagnostics;
    EXPECT_EQ(dumpChains(reread.program), dumpChains(parsed.program));
}

// A long list of label branches, each leading on to the next, nests no deeper than the parser
// reads; past that it stays in jumps.
TEST(TwcPrinterRobustness, LongChainsOfLabelBranchesNestBoundedly) {
    Steps steps;
    const int count = 2000;
    for (int i = 0; i < count; ++i) {
        // Step 0 jumps to A0 or END, and step 1 carries the label A0 and jumps to A1 or END. If
        // every then target were nested in place, the text would be 2000 levels deep.
        steps.push_back(ifStep("x", "GT", i).then("A" + std::to_string(i)).otherwise("END"));
        steps.back().fields.label = i == 0 ? std::nullopt : std::optional<std::string>("A" + std::to_string(i - 1));
    }
    steps.push_back(block("delay").label("A" + std::to_string(count - 1)).param("duration", 1));
    steps.push_back(block("delay").label("END").param("duration", 2));
    PartPrint print(&fixtureSchema());
    std::ostringstream out;
    LabelFlowPrinter(print.state).printSteps(out, steps, 0, nullptr);
    const std::string text = out.str();
    // One nesting level is four spaces wide, so the parser's limit converts directly into a
    // column.
    const std::size_t deepest = std::string::size_type(TwcParser::MAX_NESTING) * 4;
    std::size_t widest = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        // On a blank line the search stops at the newline itself, so the line counts with just the
        // spaces it holds.
        widest = std::max(widest, text.find_first_not_of(' ', start) - start);
        start = end + 1;
    }
    // The extra four columns leave room for the statements inside the deepest block.
    EXPECT_LE(widest, deepest + 4);
}

}  // namespace
}  // namespace stvcc::twc
