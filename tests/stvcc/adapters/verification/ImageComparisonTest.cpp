// Image comparison: every kind of difference with its exact text, in the order verified printing
// relies on (the first mismatch names the reason, the chains named decide the second attempt).
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "stvcc/adapters/verification/ImageComparison.h"

namespace stvcc::adapters::verification {
namespace {

// The kind is left at its default, so this relies on a fresh ImageValue being an integer.
ImageValue integer(std::int32_t n) {
    ImageValue value;
    value.intValue = n;
    return value;
}

ImageValue real(float f) {
    ImageValue value;
    value.kind = ImageValue::Float;
    value.floatValue = f;
    return value;
}

// Takes the kind as a plain int, so a test can also pass a number that is no kind. The refKind
// matters for references: 1 is shown as const, 2 as localConst and 3 as script.
ImageValue withText(int kind, std::string text, int refKind = 0) {
    ImageValue value;
    value.kind = kind;
    value.text = std::move(text);
    value.refKind = refKind;
    return value;
}

// The default is a float zero so that a case can flip its sign and nothing else.
ast::ParamDecl param(std::string symbol) {
    ast::ParamDecl decl;
    decl.id = 1;
    decl.symbol = std::move(symbol);
    decl.defaultValue = 0.0f;
    return decl;
}

// Two pages; the second page's chain has a condition and two plain actions, one looping back.
ProgramImage base() {
    ProgramImage image;
    image.name = "demo";
    image.pawnIncludes = {"a.inc", "b.inc"};
    image.config = ast::ConfigDecl{};
    image.config->params = {param("alpha"), param("beta")};
    image.config->tombstones = {{7, 3, std::nullopt}};
    // The first number is the type: changing it from 0 to 1 is reported as int becoming float. The
    // second is the initial value, and nullopt is shown as absent.
    image.globals["speed"] = {0, integer(5)};
    image.globals["name"] = {2, std::nullopt};
    image.globalOrder = {"name", "speed"};
    image.consts["LIMIT"] = {0, integer(100)};
    image.scripts["run"] = {std::nullopt, "main() {}"};
    image.constOrder = {"const:LIMIT", "script:run"};
    ImageChain start{"start", "device_start", {}, {{"save_point", {}, {IMAGE_END}}}, 0, true};
    ImageChain command{"cmd", "incoming_command", {{"command", withText(ImageValue::Reference, "GO", 1)}}, {}, 0, true};
    // Successors are positions in this list. The if has two slots, then before else, so {1, 2}
    // leads to set or diag, and diag goes back to set at position 1.
    command.nodes = {
        {"if", {{"left", withText(ImageValue::Reference, "speed")}, {"right", withText(ImageValue::Lifted, "3")}},
         {1, 2}},
        {"set", {{"value", real(0.0f)}}, {IMAGE_END}},
        {"diag", {{"message", withText(ImageValue::String, "hi")}}, {1}},
    };
    // The quotes in the second page's name are there for the case that checks escaping.
    image.pages = {{"", {start}}, {"Main \"x\"", {command}}};
    return image;
}

// Writes the kind as its number, so the expected texts also pin the order of the kinds. A mismatch
// whose page is IMAGE_END belongs to no chain and shows "-" in place of page:chain.
std::string render(const std::vector<ImageMismatch>& mismatches) {
    std::string text;
    for (const ImageMismatch& m : mismatches) {
        const std::string where = m.page == IMAGE_END ? "-" : std::to_string(m.page) + ":" + std::to_string(m.chain);
        text += std::to_string(static_cast<int>(m.kind)) + " " + where + " " + m.text + "\n";
    }
    return text;
}

TEST(ImageComparison, EveryDifferenceHasItsText) {
    struct Case {
        const char* name;
        std::function<void(ProgramImage&)> change;
        std::string expected;
    };
    // The explicit reference return type is needed: with a deduced type the lambda would return a
    // copy, and the changes made through it would be lost.
    auto chain = [](ProgramImage& image) -> ImageChain& { return image.pages[1].chains[0]; };
    // Each case changes a fresh copy of the base image. The left side of "!=" is the base and the
    // right side the changed copy.
    const std::vector<Case> cases = {
        {"equal images", [](ProgramImage&) {}, ""},
        {"program name", [](ProgramImage& b) { b.name = "a\\b"; }, "0 - program name \"demo\" != \"a\\\\b\"\n"},
        {"includes the text cannot write", [](ProgramImage& b) { b.pawnIncludes.clear(); },
         "1 - pawn_includes cannot be written in TWC (2 entries)\n"},
        {"other includes", [](ProgramImage& b) { b.pawnIncludes.pop_back(); }, "1 - pawn_includes differ\n"},
        {"config lost", [](ProgramImage& b) { b.config.reset(); }, "2 - config section is lost\n"},
        {"config script id", [](ProgramImage& b) { b.config->scriptId[3] = 1; }, "2 - config scriptId differs\n"},
        {"config parameter, counted from one", [](ProgramImage& b) { b.config->params[1].rom = 9; },
         "2 - config parameter 2 ('beta') differs\n"},
        {"config parameter count", [](ProgramImage& b) { b.config->params.pop_back(); },
         "2 - config has 1 parameters, not 2\n"},
        {"config tombstones", [](ProgramImage& b) { b.config->tombstones[0].rom = 4; }, "2 - config tombstones differ\n"},
        {"config reserved keys", [](ProgramImage& b) { b.config->reservedRom = {1}; },
         "2 - config reserved ROM keys differ\n"},
        {"a tombstone's span and a default's sign do not count",
         [](ProgramImage& b) {
             // The span is a source position, not content. The default's zero is compared by value
             // here, unlike an action parameter, where 0.0f and -0.0f differ.
             b.config->tombstones[0].span = Span{};
             b.config->params[0].defaultValue = -0.0f;
         },
         ""},
        {"globals missing, unexpected, retyped, re-initialised",
         [](ProgramImage& b) {
             // The findings come in name order, extra before name before speed, whatever the order
             // of these changes. For speed, type and initial value give a line each.
             b.globals.erase("name");
             b.globals["extra"] = {0, std::nullopt};
             b.globals["speed"] = {1, std::nullopt};
         },
         "3 - global 'extra' is unexpected\n3 - global 'name' is missing\n"
         "3 - global 'speed': type int != float\n3 - global 'speed': initial value 5 != absent\n"},
        {"const value", [](ProgramImage& b) { b.consts["LIMIT"].value = withText(ImageValue::Lifted, "100"); },
         "4 - const 'LIMIT': value 100 != lifted:100\n"},
        {"script file and source",
         [](ProgramImage& b) {
             b.scripts["run"].file = "run.p";
             b.scripts["other"] = {std::nullopt, "x"};
         },
         "5 - script 'other' is unexpected\n5 - script 'run': file inline != run.p\n"},
        {"script source", [](ProgramImage& b) { b.scripts["run"].source = "main() { }"; },
         "5 - script 'run': source differs\n"},
        {"orders, a shorter list showing an empty entry",
         [](ProgramImage& b) {
             // Both positions differ after the swap, but the first one alone is reported.
             b.globalOrder = {"speed", "name"};
             b.constOrder.pop_back();
         },
         "6 - global order differs at 0: 'name' != 'speed'\n6 - const order differs at 1: 'script:run' != ''\n"},
        {"a missing page ends the walk before the chains",
         [&](ProgramImage& b) {
             b.pages.pop_back();
             // The name is changed as well to show that differences found before the page count
             // are still reported.
             b.name = "other";
         },
         "0 - program name \"demo\" != \"other\"\n7 - page count 2 != 1\n"},
        {"a page name, quoted with escapes", [](ProgramImage& b) { b.pages[1].name = "Main"; },
         "7 - page 1: name \"Main \\\"x\\\"\" != \"Main\"\n"},
        {"a chain count ends the walk before any chain",
         [&](ProgramImage& b) {
             b.pages[1].chains.push_back(b.pages[1].chains[0]);
             // This rename on page 0 must stay unreported, so the chain counts of all pages are
             // compared before any chain is.
             b.pages[0].chains[0].name = "renamed";
         },
         "7 - page 1: chain count 1 != 2\n"},
        {"chain name and trigger",
         [&](ProgramImage& b) {
             chain(b).name = "cmd2";
             chain(b).event = "incoming_sms";
             chain(b).triggerParams["command"] = withText(ImageValue::Unresolved, "GO");
             // The base has no arg parameter, so it is reported as absent on the left, and ahead
             // of command because parameters go by name.
             chain(b).triggerParams["arg"] = integer(1);
         },
         "8 1:0 chain name \"cmd\" != \"cmd2\"\n9 1:0 trigger incoming_command != incoming_sms\n"
         "9 1:0 trigger param 'arg': absent != 1\n9 1:0 trigger param 'command': const:GO != ?GO\n"},
        {"action count stops that chain", [&](ProgramImage& b) { chain(b).nodes.pop_back(); },
         "10 1:0 action count 3 != 2\n"},
        {"block and parameters of one action",
         [&](ProgramImage& b) {
             // A changed block does not stop the comparison of its parameters, and their lines go
             // on naming the base's block, set.
             chain(b).nodes[1].block = "math";
             chain(b).nodes[1].params["value"] = real(-0.0f);
             chain(b).nodes[1].params["list"] = withText(ImageValue::List, "");
         },
         "11 1:0 action 1: block set != math\n12 1:0 action 1 (set): param 'list': absent != []\n"
         "12 1:0 action 1 (set): param 'value': 0.0f != -0.0f\n"},
        {"slots and entry",
         [&](ProgramImage& b) {
             // With one slot left, then changes from 1 to 2 and the missing else slot reads as
             // END.
             chain(b).nodes[0].next = {2};
             chain(b).nodes[2].next = {IMAGE_END};
             chain(b).entry = IMAGE_END;
         },
         "13 1:0 action 0 (if): then -> 1 != 2\n13 1:0 action 0 (if): else -> 2 != END\n"
         "13 1:0 action 2 (diag): next -> 1 != END\n13 1:0 entry 0 != END\n"},
    };
    for (const Case& c : cases) {
        ProgramImage b = base();
        c.change(b);
        EXPECT_EQ(render(compareImages(base(), b)), c.expected) << c.name;
    }
}

// These descriptions make up the value part of the mismatch texts, so a change here changes those
// too.
TEST(ImageComparison, ValuesDescribeThemselvesAndCompareFloatsByBits) {
    ImageValue list = withText(ImageValue::List, "");
    list.items = {integer(-3), withText(ImageValue::Reference, "A", 2), withText(ImageValue::Unresolved, "n")};
    EXPECT_EQ(describe(list), "[-3, localConst:A, ?n]");
    EXPECT_EQ(describe(withText(ImageValue::Reference, "s", 3)), "script:s");
    // The byte ff is not valid UTF-8 and is shown as the replacement character, whose three bytes
    // are ef bf bd. The quote is escaped.
    EXPECT_EQ(describe(withText(ImageValue::String, "a\"\xff")), "\"a\\\"\xef\xbf\xbd\"");
    EXPECT_EQ(describe(real(0.1f)), "0.1f");
    EXPECT_EQ(describe(real(std::numeric_limits<float>::infinity())), "inff");
    // A number that is no kind gives an empty text instead of failing.
    EXPECT_EQ(describe(withText(99, "x")), "");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Under the ordinary float comparison a NaN is unequal to itself, and an image holding one
    // would differ from its own copy.
    EXPECT_EQ(real(nan), real(nan));
    // The opposite case: the ordinary comparison calls these two zeros equal, but their sign bits
    // differ.
    EXPECT_FALSE(real(0.0f) == real(-0.0f));
    EXPECT_FALSE(withText(ImageValue::Reference, "a", 0) == withText(ImageValue::Reference, "a", 1));
    // The kind counts as well as the number, so an integer zero and a lifted "0" are different
    // values.
    EXPECT_FALSE(integer(0) == withText(ImageValue::Lifted, "0"));
}

}  // namespace
}  // namespace stvcc::adapters::verification
