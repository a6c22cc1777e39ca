// Tests that structured loops and branches written as text import back as the steps the import reads.
#include <gtest/gtest.h>

#include <deque>

#include "stvcc/adapters/editor/DocumentInput.h"
#include "stvcc/adapters/editor/StepImport.h"
#include "stvcc/adapters/editor/StructuredReadBack.h"
#include "tests/stvcc/json/TextDocument.h"
#include "tests/stvcc/twc/ParserTestSupport.h"
#include "tests/stvcc/twc/printer/StepBuilders.h"

namespace stvcc::adapters::editor {
namespace {

using twc::testing::block;
using twc::testing::dumpSteps;
using twc::testing::ifStep;
using Kind = StepElement::Kind;

// Builds element lists; the steps that block elements and loop conditions write stay here.
class Elements {
public:
    // The element only points at its step, so the step is moved into m_steps first and the pointer
    // is taken from there. An Elements object must therefore outlive each element list built from
    // it.
    StepElement of(ast::Step step, std::optional<std::string> label = std::nullopt) {
        StepElement element = placed(Kind::Block);
        element.step = &m_steps.emplace_back(std::move(step));
        element.label = std::move(label);
        return element;
    }

    // Presence and contents are set apart: an empty list still sets its flag, so `branched(e,
    // StepElements{})` has a then branch with no steps, while std::nullopt leaves the flag false.
    static StepElement branched(StepElement element, std::optional<StepElements> thenList,
                                std::optional<StepElements> elseList = std::nullopt) {
        element.hasThen = thenList.has_value();
        element.hasElse = elseList.has_value();
        if (thenList) element.thenList = std::move(*thenList);
        if (elseList) element.elseList = std::move(*elseList);
        return element;
    }

    // A jump made here has no step of its own, only the target name, so it needs no storage and
    // can be static.
    static StepElement jump(std::string target, std::optional<std::string> label = std::nullopt) {
        StepElement element = placed(Kind::Goto);
        element.target = std::move(target);
        element.label = std::move(label);
        return element;
    }

    static StepElement anchor(std::string label) {
        StepElement element = placed(Kind::Anchor);
        element.label = std::move(label);
        return element;
    }

    // Common start of the elements built here. They all share the uiId "u", which is harmless
    // because the comparison is made without placement.
    static StepElement placed(Kind kind) {
        StepElement element;
        element.kind = kind;
        element.uiId = "u";
        return element;
    }

    // A loop of the kind; `condition` is left out for an infinite loop, `body` for a while loop
    // without one.
    StepElement loop(const char* kind, std::optional<ast::Step> condition, std::optional<StepElements> body) {
        // Loop elements keep their condition in the same `step` pointer that a block uses for its
        // own step. Without a condition the pointer is left at its default.
        StepElement element = placed(Kind::Loop);
        element.loopKind = kind;
        if (condition) element.step = &m_steps.emplace_back(std::move(*condition));
        // Taken before the body is moved, and from the optional rather than the list, so an empty
        // body (`StepElements{}`) differs from having no body at all.
        element.hasBody = body.has_value();
        if (body) element.body = std::move(*body);
        return element;
    }

private:
    // A deque because emplace_back at its end leaves the addresses of the existing steps valid. A
    // vector would reallocate as it grows and leave earlier elements pointing at freed steps.
    std::deque<ast::Step> m_steps;
};

// Clears `ui` on each step in place and recurses into both branches. A branch may be absent, or
// hold something other than a list of steps, such as a label; both are passed over since there is
// nothing nested to clear.
void dropPlacement(std::vector<ast::Step>& steps) {
    for (ast::Step& step : steps) {
        step.ui = std::nullopt;
        for (ast::OptionalBranch* branch : {&step.fields.thenBranch, &step.fields.elseBranch}) {
            if (*branch) {
                if (auto* nested = std::get_if<std::vector<ast::Step>>(&**branch)) dropPlacement(*nested);
            }
        }
    }
}

// The elements written as text and imported as the editor graph's import reads a chain.
std::optional<std::vector<ast::Step>> imported(const StepElements& elements) {
    // The elements take the long way round: written as JSON text, parsed again into a document,
    // then converted. `document` owns what `json` views, so it is kept as a local until the
    // conversion is over.
    json::JsonWriter out;
    writeStepElements(out, elements, {});
    const json::Document document = json::testing::documentOf(out.take());
    const json::Value json = document.root();
    std::vector<ast::Step> steps;
    std::vector<Diagnostic> diagnostics;
    int counter = 0;
    LabelTracker tracker;
    // The tracker is given the whole document before the first step is converted. The row that
    // ends with a step labelled "_loop_2_cond" depends on this: a label that comes after the loops
    // must already be known when their labels are generated.
    seedDocumentLabels(json, tracker);
    // A document of the wrong shape and an error diagnostic both come out as std::nullopt, so a
    // refusal looks the same to the test whichever way the import reports it. Diagnostics below
    // error severity do not count as a refusal.
    try {
        convertEditorStepsImpl(json, steps, diagnostics, counter, tracker, nullptr, {"nop"}, schema::Schema());
    } catch (const DocumentShapeError&) {
        return std::nullopt;
    }
    for (const Diagnostic& diagnostic : diagnostics) {
        if (diagnostic.severity == Severity::Error) return std::nullopt;
    }
    // Only the imported side is stripped. The steps from readBackStructuredSteps are compared just
    // as they are returned.
    dropPlacement(steps);
    return steps;
}

// No expected steps are spelled out: the import of the written text is the reference for each row,
// and the row names say which behaviour is being compared. A change to the import therefore moves
// the expectation with it, and readBackStructuredSteps has to follow.
TEST(StructuredReadBack, ReadsTheStepsTheImportReadsFromTheWrittenText) {
    Elements e;
    // Makes a new step at each call, because loop() moves its condition into the storage of `e`.
    const auto loopTest = [] { return ifStep("x", "LT", 3).step; };
    // Captures `e` by reference since each call must store one more step in it. A captured copy
    // would own the steps that the rows point at.
    const auto set = [&e] { return e.of(block("set").step); };
    const auto breakOut = [] { return Elements::placed(Kind::Break); };
    const auto goOn = [] { return Elements::placed(Kind::Continue); };
    // The elements in these rows hold pointers into `e`, which is declared earlier and so is
    // destroyed after them.
    const std::vector<std::pair<const char*, StepElements>> rows = {
        {"a while loop's break puts its end label on the next step",
         {e.loop("while", loopTest(), StepElements{set(), breakOut()}), e.of(block("set").param("value", 1).step)}},
        {"a while loop without a body", {e.loop("while", loopTest(), std::nullopt), set()}},
        {"a do-while's continue labels its condition; an end label left at the end goes on an anchor",
         {e.loop("do_while", loopTest(), StepElements{Elements::branched(e.of(ifStep("y", "EQ", 1).step), StepElements{goOn()}),
                                                     breakOut()})}},
        {"an endless loop ending in a branch gets a jump back of its own",
         {e.loop("infinite", std::nullopt, StepElements{Elements::branched(e.of(block("if").step), StepElements{})})}},
        {"an endless loop ending in a return takes no jump back",
         {e.loop("infinite", std::nullopt, StepElements{set(), e.of(block("return").step)})}},
        {"an endless loop's last step takes the jump back", {e.loop("infinite", std::nullopt, StepElements{set()})}},
        {"a body whose first step has a label gets the header on a step in front",
         {e.loop("infinite", std::nullopt, StepElements{e.of(block("set").step, "A"), Elements::jump("A")})}},
        {"generated labels avoid the document's, before and after them",
         {e.of(block("set").step, "_loop_1"), e.loop("infinite", std::nullopt, StepElements{set()}),
          e.loop("do_while", loopTest(), StepElements{goOn()}), e.of(block("set").step, "_loop_2_cond")}},
        {"a lone jump in a branch is read as a branch to a label, a labelled one is not",
         {Elements::branched(e.of(block("if").step), StepElements{Elements::jump("A")},
                             StepElements{Elements::jump("B", "L")}),
          e.of(block("set").step, "A"), e.of(block("set").step, "B")}},
        {"a lone break or continue in a branch is read as a jump to the loop's labels",
         {e.loop("infinite", std::nullopt,
                 StepElements{Elements::branched(e.of(block("if").step), StepElements{breakOut()}, StepElements{goOn()}),
                              e.loop("while", loopTest(), StepElements{breakOut(), goOn()})})}},
        {"anchors and labelled jumps keep their labels",
         {Elements::anchor("A"), Elements::jump("A", "B"), set(), Elements::anchor("C")}},
        {"a block named like a jump is read as one",
         {e.loop("infinite", std::nullopt, StepElements{e.of(block("break").step, "K"), set()})}},
        {"parameters the document does not carry back are dropped",
         {e.of(block("message")
                   .param("text", std::string("hi"))
                   .param("x-format:text", 1)
                   .param("x-format:mode", 2)
                   .param("target", ast::Ref{ast::RefKind::Const, "C"})
                   .step)}},
        {"a block without a name is refused", {e.of(block("").step)}},
        {"a break outside any loop is refused", {set(), breakOut()}},
        {"a continue in a branch outside any loop is refused",
         {Elements::branched(e.of(block("if").step), StepElements{goOn()})}},
    };
    for (const auto& [name, elements] : rows) {
        SCOPED_TRACE(name);
        std::vector<ast::Step> readBack;
        const bool read = readBackStructuredSteps(elements, readBack);
        const auto expected = imported(elements);
        // Both sides must agree on refusal as well as on steps. The assertion also guards the
        // dereference of `expected` below: past this point a true `read` means it has a value. A
        // failure here ends the test, so later rows are not tried.
        ASSERT_EQ(read, expected.has_value());
        if (read) EXPECT_EQ(dumpSteps(readBack), dumpSteps(*expected));
    }
}

}  // namespace
}  // namespace stvcc::adapters::editor
