// Program images: what two programs must share to put the same thing on the device, and what may
// differ (labels, routing steps, how a number is written, declared names under one source name).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "stvcc/adapters/validators/StructureRulesPass.h"
#include "stvcc/adapters/verification/ImageComparison.h"
#include "stvcc/adapters/verification/ProgramImage.h"
#include "stvcc/twc/TwcParser.h"
#include "tests/stvcc/twc/BuiltInSchema.h"

namespace stvcc::adapters::verification {
namespace {

using twc::testing::builtInSchema;

// Puts a whole chain on one line: the entry, then each action with its number, block, parameters
// and successors. An entry of "none" means that the chain has no entry node, while "END" means
// that it has one but control runs out without meeting an action.
std::string renderChain(const ImageChain& chain) {
    // IMAGE_END is a marker and not a position, so it is given a word before it could be printed
    // as a number.
    auto index = [](std::size_t i) { return i == IMAGE_END ? std::string("END") : std::to_string(i); };
    std::string text = "entry=" + (chain.hasEntryNode ? index(chain.entry) : "none");
    for (std::size_t i = 0; i < chain.nodes.size(); ++i) {
        const ImageNode& node = chain.nodes[i];
        text += " | " + std::to_string(i) + " " + node.block + "{";
        bool first = true;
        for (const auto& [name, value] : node.params) {
            text += (first ? "" : " ") + name + "=" + describe(value);
            first = false;
        }
        text += "} ->";
        // Slots keep their order, so for an if the first number is the then target and the second
        // the else target.
        for (std::size_t s = 0; s < node.next.size(); ++s) text += (s == 0 ? " " : ",") + index(node.next[s]);
    }
    return text;
}

// Drops the kind and the place of a mismatch, since these tests look at its text alone.
std::string render(const std::vector<ImageMismatch>& mismatches) {
    std::string text;
    for (const auto& mismatch : mismatches) text += mismatch.text + "\n";
    return text;
}

// Shows both the declarations under their identities and the two numbering orders. A global
// without an initial value is written as "-".
std::string renderDeclarations(const ProgramImage& image) {
    std::string text = "globals:";
    for (const auto& [identity, global] : image.globals) {
        text += " " + identity + "=" + (global.init ? describe(*global.init) : "-");
    }
    text += " | consts:";
    for (const auto& [identity, constant] : image.consts) text += " " + identity + "=" + describe(constant.value);
    text += " | scripts:";
    for (const auto& [identity, script] : image.scripts) {
        // An imported script shows its file and a script written in place shows "inline". With an
        // empty source nothing follows the colon, as in "alpha=lib.p:".
        text += " " + identity + "=" + script.file.value_or("inline") + ":" + script.source;
    }
    auto list = [](const std::vector<std::string>& items) {
        std::string joined;
        for (const auto& item : items) joined += (joined.empty() ? "" : ",") + item;
        return joined;
    };
    return text + " | globalOrder: " + list(image.globalOrder) + " | constOrder: " + list(image.constOrder);
}

// Adds the program header, so the tests write declarations and chains alone.
ast::Program parse(const std::string& text) {
    auto parsed = twc::TwcParser().parse("program \"p\"\n" + text, builtInSchema(), nullptr, "");
    if (!parsed.isOk()) {
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and an empty program returned. The test then goes on, and later failures may
        // follow from this one.
        ADD_FAILURE() << "does not parse: " << parsed.error().front().message << "\n" << text;
        return {};
    }
    return parsed.value();
}

Result<ProgramImage, std::string> imageOf(const ast::Program& program) {
    return buildProgramImage(program, builtInSchema());
}

// The image of the first chain, or the error text of the image.
std::string firstChain(const ast::Program& program) {
    // The error is looked at before the value, and both lists are tested before front() is called
    // on them.
    const auto image = imageOf(program);
    if (!image.isOk()) return "error: " + image.error();
    if (image.value().pages.empty() || image.value().pages.front().chains.empty()) return "no chain";
    return renderChain(image.value().pages.front().chains.front());
}

ast::Step step(const std::string& block, ast::ParamMap params = {}) {
    ast::Step step;
    step.blockName = block;
    step.params = std::move(params);
    return step;
}

// Builds the smallest program around one parameter value. The int x, the string s and the int
// constant K are there so that a case can name something of each sort, or something that does not
// exist.
ast::Program oneStepProgram(const std::string& block, const std::string& param, ast::Value value) {
    ast::Program program;
    program.vars.push_back({"x", ast::VarType::Int, 0, std::nullopt, std::nullopt});
    program.vars.push_back({"s", ast::VarType::String, std::string(), std::nullopt, std::nullopt});
    program.consts.push_back({"K", ast::VarType::Int, 3, std::nullopt, std::nullopt});
    ast::Chain chain;
    chain.name = "c";
    chain.trigger.event = "device_start";
    chain.steps.push_back(step(block, {{param, std::move(value)}}));
    program.pages.push_back({"", {chain}});
    return program;
}

// The same value can reduce differently depending on the field: the text "5" is lifted as a number
// in set's value but stays a quoted text in diag's message.
TEST(ProgramImage, ValuesReduceByTheFieldThatHoldsThem) {
    using ast::Ref;
    using ast::RefKind;
    struct Case {
        const char* name;
        const char* block;
        const char* param;
        ast::Value value;
        std::string expected;
    };
    // Text and integer meet in one form, so 5 and "5" both give lifted:5, and "0x1F" gives 1 * 16
    // + 15 = 31. "007" keeps its zeros, whereas the integer 7 has none to keep, so these two stay
    // different. In a bracketed list the items are cut at commas and trimmed of blanks and tabs.
    // Each is then resolved by itself: x is a global, 5 is lifted, and +5 and nope stay unresolved
    // with a question mark. A bare name in the string field message resolves for the string global
    // s but not for the int global x.
    const std::vector<Case> cases = {
        {"an integer where numbers lift", "set", "value", 5, "lifted:5"},
        {"the same number as text", "set", "value", std::string("5"), "lifted:5"},
        {"a number text in a string field stays text", "diag", "message", std::string("5"), "\"5\""},
        {"hexadecimal text", "set", "value", std::string("0x1F"), "lifted:31"},
        {"decimal text with a point", "set", "value", std::string("1.50"), "lifted:1.5"},
        {"a leading plus is no number", "set", "value", std::string("+5"), "\"+5\""},
        {"leading zeros stay in text", "set", "value", std::string("007"), "lifted:007"},
        {"but not in an integer", "set", "value", 7, "lifted:7"},
        {"a float keeps its value", "set", "value", 1.5f, "1.5f"},
        {"a bracketed list in a variadic field", "diag", "args", std::string("[ x ,\t5, +5, nope]"),
         "[global:x, lifted:5, ?+5, ?nope]"},
        {"a list of references", "diag", "args", std::vector<Ref>{{RefKind::Global, "x"}, {RefKind::Const, "nope"}},
         "[global:x, ?nope]"},
        {"a string global named in a string field", "diag", "message", std::string("s"), "global:s"},
        {"an int global is not a string field's name", "diag", "message", std::string("x"), "\"x\""},
        {"a constant named in a string field", "diag", "message", std::string("K"), "const:K"},
        {"a text that starts like a reference is never a name", "diag", "message", std::string("$s"), "\"$s\""},
        {"a block the schema lacks lifts", "custom", "n", 5, "lifted:5"},
        {"a reference keeps its kind", "set", "result", Ref{RefKind::Global, "x"}, "global:x"},
    };
    for (const Case& c : cases) {
        const std::string rendered = firstChain(oneStepProgram(c.block, c.param, c.value));
        // The lone step is action 0 and leads to END. The block is a C string, so it is compared
        // with a std::string; comparing two pointers would not compare the text.
        EXPECT_EQ(rendered, std::string("entry=0 | 0 ") + c.block + "{" + c.param + "=" + c.expected + "} ->" +
                                (c.block == std::string("if") ? " END,END" : " END"))
            << c.name;
    }
}

// Numbers are given by following control from the entry, not by the order of the source, so two
// ways of writing the same flow give the same image. Labels, gotos and nops take no number, and an
// edge into one is led on to the next real action.
TEST(ProgramImage, ChainsAreActionsNumberedFromTheEntryWithRoutingStepsGone) {
    struct Case {
        const char* name;
        std::string body;
        std::string expected;
    };
    // In the first case L leads to M and M to x = 3, so x = 1 gets number 0 and x = 3 number 1.
    // The step x = 2 cannot be reached and gets 2, but still has its successor. In the second case
    // both branches are numbered before the step after them, so the numbering goes breadth first:
    // depth first would have given x = 4 the number 2. A while becomes an if whose body leads back
    // to 0 and whose else slot is END.
    const std::vector<Case> cases = {
        {"gotos through routing steps; an unreachable action comes last",
         "x = 1\n goto L\n x = 2\nL:\n goto M\nM:\n x = 3\n",
         "entry=0 | 0 set{result=global:x value=lifted:1} -> 1 | 1 set{result=global:x value=lifted:3} -> END"
         " | 2 set{result=global:x value=lifted:2} -> 1"},
        {"the then target is numbered before the else target",
         "if x > 1 { x = 2 } else { x = 3 }\n x = 4\n",
         "entry=0 | 0 if{left=global:x op=\"GT\" right=lifted:1} -> 1,2"
         " | 1 set{result=global:x value=lifted:2} -> 3 | 2 set{result=global:x value=lifted:3} -> 3"
         " | 3 set{result=global:x value=lifted:4} -> END"},
        {"a block with an else branch followed by a plain step fills both slots",
         "semaphore_take(0, 100)\n x = 1\n",
         "entry=0 | 0 semaphore_take{id=lifted:0 timeout=lifted:100} -> 1,1"
         " | 1 set{result=global:x value=lifted:1} -> END"},
        {"labels and loops as written do not matter, only where control goes",
         "while x < 3 {\n x += 1\n}\n",
         "entry=0 | 0 if{left=global:x op=\"LT\" right=lifted:3} -> 1,END"
         " | 1 math{left=global:x op=\"ADD\" result=global:x right=lifted:1} -> 0"},
        {"routing steps in a cycle", "L:\n goto M\nM:\n goto L\n", "error: chain 'c': routing nodes form a cycle"},
        // The compiler refuses a chain without an entry, and takes one of routing steps only.
        {"nothing but routing steps", "goto L\nL:\n nop\n", "entry=END"},
        {"no step at all", "", "entry=none"},
    };
    for (const Case& c : cases) {
        // The declaration of x is added here, so a body is nothing but the steps of the chain.
        const ast::Program program = parse("int x = 0\nchain c on device_start {\n" + c.body + "}\n");
        EXPECT_EQ(firstChain(program), c.expected) << c.name;
    }
    // Both chains do nothing, yet their images must differ: one has an entry node that leads to
    // END, the other has no entry at all.
    const auto routingOnly = imageOf(parse("chain c on device_start {\n nop\n}\n"));
    const auto empty = imageOf(parse("chain c on device_start {\n}\n"));
    // Both results must be good before value() is called on them below.
    ASSERT_TRUE(routingOnly.isOk() && empty.isOk());
    EXPECT_EQ(render(compareImages(routingOnly.value(), empty.value())), "entry END != none\n");
}

// Built by hand so that the first step jumps over the one action, straight to a routing step with
// nothing behind it.
TEST(ProgramImage, AnEntryThatLeadsNowhereEndsAndTheRestIsNumberedInGraphOrder) {
    ast::Program program;
    ast::Chain chain;
    chain.name = "c";
    ast::Step jump = step("nop");
    // The target is the label of the last step, set two lines further down.
    jump.fields.gotoTarget = "E";
    ast::Step end = step("nop");
    end.fields.label = "E";
    // The jump leads past save_point, so the entry is END. The action is unreachable but is still
    // listed as 0, and its own successor, the last nop, leads out of the chain as well.
    chain.steps = {jump, step("save_point"), end};
    program.pages.push_back({"", {chain}});
    EXPECT_EQ(firstChain(program), "entry=END | 0 save_point{} -> END");
}

// An edge names two steps and a slot: 0 is next and 1 is then. An edge that would need a second
// successor or a slot the action does not have makes the whole image fail, so it is neither
// dropped nor overwritten.
TEST(ProgramImage, ChainsDrawnWithEdgesPassRoutingStepsAndRefuseEdgesThatDoNotFit) {
    struct Case {
        const char* name;
        std::vector<ast::EditorChainEdge> edges;
        std::string expected;
    };
    // Actions a and b, and r a routing step between them.
    const std::vector<Case> cases = {
        {"through the routing step", {{"a", "r", 0}, {"r", "b", 0}},
         "entry=0 | 0 save_point{} -> 1 | 1 save_point{} -> END"},
        {"two next edges from one action", {{"a", "b", 0}, {"a", "r", 0}},
         "error: chain 'c': two edges share one slot"},
        {"a then edge from an action without branches", {{"a", "b", 1}},
         "error: chain 'c': an edge does not fit its action's slots"},
        {"a routing step with two successors", {{"a", "r", 0}, {"r", "b", 0}, {"r", "a", 0}},
         "error: chain 'c': a routing node has more than one successor"},
    };
    for (const Case& c : cases) {
        ast::Chain chain;
        chain.name = "c";
        chain.trigger.event = "device_start";
        // Edges find their steps by these ids, not by position. The middle one is a nop and so a
        // routing step.
        for (const char* id : {"a", "r", "b"}) {
            ast::Step drawn = step(std::string(id) == "r" ? "nop" : "save_point");
            drawn.ui = ast::UiMetadata{id, 0.0, 0.0};
            chain.steps.push_back(std::move(drawn));
        }
        // In the first case a leads to r and r to b, so a gets number 0, b number 1, and r
        // disappears. The third case puts a then edge on save_point, which has a next slot alone.
        chain.edges = c.edges;
        ast::Program program;
        program.pages.push_back({"", {chain}});
        EXPECT_EQ(firstChain(program), c.expected) << c.name;
    }
}

// Identity comes from the source name if there is one. Programs whose declared names differ, such
// as v_1 and speed, can therefore have the same image.
TEST(ProgramImage, DeclarationsAreKeyedByTheirContainerNames) {
    // The annotations supply the source names, while the steps go on using the declared names
    // run_1, const_1 and v_1.
    const ast::Program renamed = parse(
        "@name(\"s\")\nscript run_1 = \"main() {}\"\n@name(\"LIMIT\")\nconst const_1 = 100\n"
        "@name(\"speed\")\nint v_1 = 5\nchain c on device_start {\n v_1 = const_1\n script(run_1)\n}\n");
    ast::Program named = parse("script s = \"main() {}\"\nconst LIMIT = 100\nint speed = 5\n"
                               "chain c on device_start {\n speed = LIMIT\n script(s)\n}\n");
    // This image must be taken before the source names are set below. It is the one without them
    // that the last comparison needs.
    const auto plain = imageOf(named);
    // The names are the same as the declared ones, so the identities do not move. What changes is
    // that they now count as container names.
    named.vars[0].sourceName = "speed";
    named.consts[0].sourceName = "LIMIT";
    named.scripts[0].sourceName = "s";
    const auto a = imageOf(named);
    const auto b = imageOf(renamed);
    ASSERT_TRUE(a.isOk()) << a.error();
    ASSERT_TRUE(b.isOk()) << b.error();
    // References inside the chains must go by identity too, or the steps using v_1 and speed would
    // differ here.
    EXPECT_EQ(render(compareImages(a.value(), b.value())), "");
    // The constant ANY_TEXT is in the image although neither program declares it, and it takes
    // part in the constant order.
    EXPECT_EQ(renderDeclarations(a.value()),
              "globals: speed=5 | consts: ANY_TEXT=\"\" LIMIT=100 | scripts: s=inline:main() {} | globalOrder: speed"
              " | constOrder: const:ANY_TEXT,const:LIMIT,script:s");
    // Without container names a constant is numbered by its value, as the container numbers it.
    ASSERT_TRUE(plain.isOk()) << plain.error();
    // By its value the constant sorts as 100, ahead of ANY_TEXT; by its name it sorts as LIMIT,
    // behind it. That moves position 0 of the order and nothing else.
    EXPECT_EQ(render(compareImages(plain.value(), a.value())),
              "const order differs at 0: 'const:LIMIT' != 'const:ANY_TEXT'\n");
}

TEST(ProgramImage, NumberingOrdersFollowTheContainersSortOfNames) {
    // With case folded the sort keys run 7, 7, a, alpha, any_text, b, zeta, where constants and
    // scripts share one list. N2 stays before N1 because their values are equal and N2 is declared
    // first. Without folding, the capital B would come before the small a.
    const ast::Program program = parse(
        "const B1 = \"B\"\nconst A1 = \"a\"\nconst N2 = 7\nconst N1 = 7\n"
        "script zeta = \"main() {}\"\nimport \"lib.p\" as alpha\n"
        "int beta = 0\nint Alpha = 0\nchain c on device_start {\n beta = 1\n}\n");
    const auto image = imageOf(program);
    ASSERT_TRUE(image.isOk()) << image.error();
    // Constants without container names sort by value, case-folded, equal values in program order;
    // scripts by identity; the mandatory constant by its name.
    EXPECT_EQ(renderDeclarations(image.value()),
              "globals: Alpha=0 beta=0 | consts: A1=\"a\" ANY_TEXT=\"\" B1=\"B\" N1=7 N2=7"
              " | scripts: alpha=lib.p: zeta=inline:main() {} | globalOrder: Alpha,beta"
              " | constOrder: const:N2,const:N1,const:A1,script:alpha,const:ANY_TEXT,const:B1,script:zeta");
}

// COMMAND_TEXT is not declared in the program: it exists because of the incoming_command trigger
// of the first chain. In the second chain the same name stays unresolved, which is shown with a
// question mark and does not make the image fail.
TEST(ProgramImage, ImplicitLocalConstantsResolveOnlyInTheirOwnChain) {
    const ast::Program program = parse(
        "chain a on incoming_command(\"GO\") {\n diag(\"x\", COMMAND_TEXT)\n}\n"
        "chain b on device_start {\n diag(\"x\", COMMAND_TEXT)\n}\n");
    const auto image = imageOf(program);
    ASSERT_TRUE(image.isOk()) << image.error();
    const auto& chains = image.value().pages.front().chains;
    // A fatal check, because the lines below index both chains.
    ASSERT_EQ(chains.size(), 2u);
    EXPECT_EQ(describe(chains[0].nodes[0].params.at("args")), "[localConst:COMMAND_TEXT]");
    EXPECT_EQ(describe(chains[1].nodes[0].params.at("args")), "[?COMMAND_TEXT]");
}

// Each program is valid as built and is then changed in one place, so that its error has a single
// cause.
TEST(ProgramImage, ProgramsWithoutAnImageSayWhy) {
    ast::Program twice = parse("int x = 0\nint y = 0\nchain c on device_start {\n x = 1\n}\n");
    // The variables are declared as x and y, but y now has the source name x, so both have the
    // same identity.
    twice.vars[1].sourceName = "x";
    ast::Program sharedFile = parse("import \"a.p\" as a\nimport \"a.p\" as b\nchain c on device_start {\n}\n");
    // Both imports name the file a.p. Giving the second one its own code makes one file stand for
    // two sources.
    sharedFile.scripts[1].code = "other";
    ast::Program collision = oneStepProgram("set", "value", 5);
    // The literal 5 in the step is lifted under the name 5, which this global already has.
    collision.vars.push_back({"5", ast::VarType::Int, 0, std::nullopt, std::nullopt});
    ast::Program unlowerable = oneStepProgram("set", "value", 5);
    // No step has this label, so the chain cannot be lowered.
    unlowerable.pages[0].chains[0].steps[0].fields.gotoTarget = "nowhere";

    EXPECT_EQ(imageOf(twice).error(), "declaration 'x' is declared more than once");
    EXPECT_EQ(imageOf(sharedFile).error(), "scripts 'a' and 'b' share file a.p with different sources");
    EXPECT_EQ(imageOf(collision).error(), "the literal 5 is lifted under the internal name of global '5'");
    // The test is for the beginning of the text alone, since the rest is the wording of the
    // lowering. Searching backwards from position 0 can match nowhere but at the start.
    EXPECT_EQ(imageOf(unlowerable).error().rfind("chain 'c': ", 0), 0u) << imageOf(unlowerable).error();
}

// A caller that has lowered a chain already can hand the result to the builder. The image must
// then be the same as when the builder does the lowering itself.
TEST(ProgramImage, ChainsLoweredElsewhereGiveTheSameImage) {
    // Page 0 is the unnamed one with chain a, and page 1 is "P" with chains b and c. Between them
    // they have branches, a loop, a goto, a trigger constant and references to x and K.
    const ast::Program program = parse(
        "int x = 0\nconst K = 3\n"
        "chain a on device_start {\n if x > K {\n  x = 1\n } else {\n  goto done\n }\n"
        " while x < 9 {\n  x += K\n }\ndone:\n finish\n}\n"
        "page \"P\" {\nchain b on incoming_command(\"GO\") {\n diag(\"x\", COMMAND_TEXT, x)\n}\n"
        "chain c on device_start {\n x = K\n}\n}\n");
    // The image to compare with, for which the builder lowers the chains itself.
    const auto expected = imageOf(program);
    ASSERT_TRUE(expected.isOk()) << expected.error();
    // Every chain handed over but the last, which the builder lowers itself.
    ProgramImageBuilder builder(program, builtInSchema());
    for (std::size_t page = 0; page < program.pages.size(); ++page) {
        for (std::size_t chain = 0; chain < program.pages[page].chains.size(); ++chain) {
            // Page 1, chain 1 is chain c, which is left out so that one image mixes handed-over
            // chains with one the builder must lower in finish().
            if (page == 1 && chain == 1) continue;
            const ast::Chain& original = program.pages[page].chains[chain];
            const auto lowered = lowerChain(original, validators::chainStructureRules);
            ASSERT_TRUE(lowered.isOk()) << lowered.error();
            // The page and chain numbers say where the lowering belongs, and the original chain
            // goes along with it.
            builder.addLoweredChain(page, chain, original, lowered.value());
        }
    }
    // A chain handed over again keeps its first image: the builder let go of its own copy of it.
    const auto again = lowerChain(program.pages[0].chains[0], validators::chainStructureRules);
    ASSERT_TRUE(again.isOk());
    // Position (0, 0) has its image already. This second call must neither replace it nor cause an
    // error in finish().
    builder.addLoweredChain(0, 0, program.pages[0].chains[0], again.value());
    const auto built = builder.finish();
    ASSERT_TRUE(built.isOk()) << built.error();
    // The builder is spent: a late chain changes nothing and the image is not given twice.
    builder.addLoweredChain(0, 0, program.pages[0].chains[0], again.value());
    // The image can be taken once. A second finish() answers with an error and not with an empty
    // image.
    EXPECT_EQ(builder.finish().error(), "the image was taken already");
    EXPECT_EQ(render(compareImages(expected.value(), built.value())), "");
    for (std::size_t page = 0; page < program.pages.size(); ++page) {
        for (std::size_t chain = 0; chain < program.pages[page].chains.size(); ++chain) {
            // Compares the written form as well, so this check does not rest on the image
            // comparison alone.
            EXPECT_EQ(renderChain(built.value().pages[page].chains[chain]),
                      renderChain(expected.value().pages[page].chains[chain]));
        }
    }
    // Chain b was handed over, and its trigger constant must still resolve as a local constant of
    // that chain.
    EXPECT_EQ(describe(built.value().pages[1].chains[0].nodes[0].params.at("args")), "[localConst:COMMAND_TEXT, global:x]");

    // A lowering of another chain is refused, not imaged.
    ProgramImageBuilder mismatched(program, builtInSchema());
    // This lowers chain a, but it is handed over at page 1, chain 0, which is the place of chain
    // b. The refusal shows in finish(), not at the call that hands it over.
    const auto other = lowerChain(program.pages[0].chains[0], validators::chainStructureRules);
    ASSERT_TRUE(other.isOk());
    mismatched.addLoweredChain(1, 0, program.pages[0].chains[0], other.value());
    EXPECT_EQ(mismatched.finish().error(), "a lowered chain does not match the program");
}

// A handed-over lowering is read as it is: its nodes by number, the ids its edges name through the
// steps, whatever order or repetition they come in.
TEST(ProgramImage, LoweringsHandedOverAreReadByTheirIdsAndSteps) {
    // Two assignments followed by finish give a straight line of edges, so one changed node or
    // edge has one clear effect.
    const ast::Program program = parse("int x = 0\nchain c on device_start {\n x = 1\n x = 2\n finish\n}\n");
    const ast::Chain& original = program.pages[0].chains[0];
    const auto untouched = lowerChain(original, validators::chainStructureRules);
    ASSERT_TRUE(untouched.isOk()) << untouched.error();
    // The next line reads the second node, so a shorter graph must stop the test here.
    ASSERT_GE(untouched.value().graph.nodes.size(), 2u);
    // Kept as a copy of the id, because the changes below reorder and erase nodes and must still
    // find this one.
    const std::string second = untouched.value().graph.nodes[1].id;
    struct Case {
        const char* name;
        std::function<void(LoweredChain&)> change;
        // When this is false, the case expects no image, and error holds the exact text.
        bool sameImage;
        std::string error;
    };
    // A node and its step are two separate records under one id. Without the node the image is the
    // same, since the edge still names an id that has a step. Without the step the edge has
    // nothing to lead to and the chain is refused.
    const std::vector<Case> cases = {
        {"as lowered", [](LoweredChain&) {}, true, ""},
        {"nodes in reverse order, one twice",
         [](LoweredChain& lowered) {
             auto& nodes = lowered.graph.nodes;
             std::reverse(nodes.begin(), nodes.end());
             // After the reversal the first node is the one that was last, and it now appears
             // twice. The image must not gain an action from that.
             nodes.push_back(nodes.front());
         },
         true, ""},
        {"a step no node stands for, reached by its edge",
         [&](LoweredChain& lowered) {
             auto& nodes = lowered.graph.nodes;
             // Erasing what find_if returns needs a match, because erasing the end iterator is
             // undefined. The id was read from this same graph, so there is one.
             nodes.erase(std::find_if(nodes.begin(), nodes.end(), [&](const cfg::Node& node) { return node.id == second; }));
         },
         true, ""},
        {"an edge to an id that is nothing",
         [&](LoweredChain& lowered) { lowered.graph.edges.push_back({second, "nowhere", cfg::EdgeKind::Next}); },
         false, "chain 'c': an edge leads to an unknown action"},
        {"an edge to a node that stands for no step",
         [&](LoweredChain& lowered) { lowered.stepsById.erase(second); }, false,
         "chain 'c': an edge leads to an unknown action"},
    };
    const auto expected = imageOf(program);
    ASSERT_TRUE(expected.isOk()) << expected.error();
    for (const Case& c : cases) {
        // Each case works on its own copy, so one change does not carry over into the next.
        LoweredChain lowered = untouched.value();
        c.change(lowered);
        ProgramImageBuilder builder(program, builtInSchema());
        builder.addLoweredChain(0, 0, original, lowered);
        const auto built = builder.finish();
        if (!c.sameImage) {
            // If an image comes out against expectation, the words "an image" are compared
            // instead, so that error() is not called on a good result.
            EXPECT_EQ(built.isOk() ? "an image" : built.error(), c.error) << c.name;
            // There is no image to render in these cases, so the checks below must be skipped.
            continue;
        }
        ASSERT_TRUE(built.isOk()) << c.name << ": " << built.error();
        EXPECT_EQ(renderChain(built.value().pages[0].chains[0]), renderChain(expected.value().pages[0].chains[0]))
            << c.name;
    }
}

}  // namespace
}  // namespace stvcc::adapters::verification

namespace stvcc::adapters::verification {
namespace {

// The digest decides the proofs: it may never call two programs the same that the image
// comparison tells apart, and must call equal what only differs in how it is written.
TEST(ImageDigest, RefusesWhatTheImageComparisonRefusesAndAcceptsEqualPrograms) {
    // Kept apart from the chains because some cases change the declarations and others the chains.
    const std::string declarations =
        "int x = 0\nfloat f = 0.0\nconst K = 3\nscript run = \"main() {}\"\n";
    // The text must begin with the declarations: the cases that replace them cut off exactly that
    // many characters to get the chains back.
    const std::string base = declarations +
                             "chain c on device_start {\n if x > K { x = 1 } else { x = 2 }\n f = 0.0\n x = 3\n}\n"
                             "page \"P\" {\nchain d on incoming_command(\"GO\") {\n diag(\"x\", COMMAND_TEXT, x)\n}\n}\n";
    struct Case {
        const char* name;
        std::string text;
    };
    // Each text differs from the base in one respect. For the successor case, x = 1 now jumps to L
    // and skips f = 0.0, so the actions are the same and one edge differs. For the moved chain, d
    // stands behind c on the unnamed page and page "P" is gone.
    const std::vector<Case> differing = {
        {"a parameter value", declarations +
                                  "chain c on device_start {\n if x > K { x = 1 } else { x = 9 }\n f = 0.0\n x = 3\n}\n"
                                  "page \"P\" {\nchain d on incoming_command(\"GO\") {\n diag(\"x\", COMMAND_TEXT, x)\n}\n}\n"},
        {"a float's sign of zero",
         declarations +
             "chain c on device_start {\n if x > K { x = 1 } else { x = 2 }\n f = -0.0\n x = 3\n}\n"
             "page \"P\" {\nchain d on incoming_command(\"GO\") {\n diag(\"x\", COMMAND_TEXT, x)\n}\n}\n"},
        {"a successor",
         declarations +
             "chain c on device_start {\n if x > K { x = 1\n goto L } else { x = 2 }\n f = 0.0\nL:\n x = 3\n}\n"
             "page \"P\" {\nchain d on incoming_command(\"GO\") {\n diag(\"x\", COMMAND_TEXT, x)\n}\n}\n"},
        {"a trigger parameter",
         declarations +
             "chain c on device_start {\n if x > K { x = 1 } else { x = 2 }\n f = 0.0\n x = 3\n}\n"
             "page \"P\" {\nchain d on incoming_command(\"GX\") {\n diag(\"x\", COMMAND_TEXT, x)\n}\n}\n"},
        {"a declaration's initial value",
         "int x = 1\nfloat f = 0.0\nconst K = 3\nscript run = \"main() {}\"\n" + base.substr(declarations.size())},
        {"a float declaration's sign of zero",
         "int x = 0\nfloat f = -0.0\nconst K = 3\nscript run = \"main() {}\"\n" + base.substr(declarations.size())},
        {"a script's source",
         "int x = 0\nfloat f = 0.0\nconst K = 3\nscript run = \"main() { }\"\n" + base.substr(declarations.size())},
        {"a chain's name", declarations +
                               "chain e on device_start {\n if x > K { x = 1 } else { x = 2 }\n f = 0.0\n x = 3\n}\n"
                               "page \"P\" {\nchain d on incoming_command(\"GO\") {\n diag(\"x\", COMMAND_TEXT, x)\n}\n}\n"},
        {"a chain moved to another page",
         declarations +
             "chain c on device_start {\n if x > K { x = 1 } else { x = 2 }\n f = 0.0\n x = 3\n}\n"
             "chain d on incoming_command(\"GO\") {\n diag(\"x\", COMMAND_TEXT, x)\n}\n"},
    };
    const schema::Schema& schema = builtInSchema();
    const ast::Program reference = parse(base);
    const auto referenceImage = imageOf(reference);
    const auto referenceDigest = buildImageDigest(reference, schema);
    // The reference is used in each case below, so nothing can be checked without it.
    ASSERT_TRUE(referenceImage.isOk() && referenceDigest.isOk()) << referenceImage.error();
    for (const Case& c : differing) {
        const ast::Program other = parse(c.text);
        const auto image = imageOf(other);
        const auto digest = buildImageDigest(other, schema);
        ASSERT_TRUE(image.isOk() && digest.isOk()) << c.name;
        // Checks the case itself first: the full comparison must see a difference. Otherwise a
        // digest that also differs would prove nothing.
        EXPECT_NE(render(compareImages(referenceImage.value(), image.value())), "") << c.name;
        // The digests must differ for the same pair, which is the direction where an error would
        // let two different programs pass as one.
        EXPECT_FALSE(sameImage(referenceDigest.value(), digest.value())) << c.name;
    }

    // Written otherwise, with labels, a routing step and numbers spelled another way.
    const ast::Program same = parse(declarations +
                                    "chain c on device_start {\n if x > K { x = 0x1 } else { goto E }\n goto F\nE:\n"
                                    " x = 2\nF:\n nop\n f = 0.0\n x = 3\n}\n"
                                    "page \"P\" {\nchain d on incoming_command(\"GO\") {\n diag(\"x\", COMMAND_TEXT, x)\n}\n}\n");
    const auto sameDigest = buildImageDigest(same, schema);
    ASSERT_TRUE(sameDigest.isOk()) << sameDigest.error();
    // The two texts give one flow: 0x1 is 1, the else branch reaches x = 2 through E, and both
    // branches meet at F, whose nop takes no number.
    EXPECT_EQ(render(compareImages(referenceImage.value(), imageOf(same).value())), "");
    // The other direction: a digest that took in labels, routing steps or the spelling of numbers
    // would fail here.
    EXPECT_TRUE(sameImage(referenceDigest.value(), sameDigest.value()));

    // A program without an image has no digest either, for the same reason.
    ast::Program twice = parse("int x = 0\nint y = 0\nchain c on device_start {\n x = 1\n}\n");
    twice.vars[1].sourceName = "x";
    // The text is compared with that of the image and not written out, so the two ways of building
    // must keep giving the same reason.
    EXPECT_EQ(buildImageDigest(twice, schema).error(), imageOf(twice).error());
    // Here the failure comes from the chain and not from the declarations: L leads to M and M back
    // to L without an action between them.
    ast::Program cycle = parse("chain c on device_start {\nL:\n goto M\nM:\n goto L\n}\n");
    EXPECT_EQ(buildImageDigest(cycle, schema).error(), "chain 'c': routing nodes form a cycle");
}

}  // namespace
}  // namespace stvcc::adapters::verification
