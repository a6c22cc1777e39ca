// How one parameter value becomes its 16-bit words.
#include <gtest/gtest.h>

#include "GraphFixtures.h"

namespace {

using namespace stvcc;
using namespace stvcc::linear;
using namespace stvcc::adapters;
using namespace stvcc::linear::testing;
using Words = std::vector<std::uint16_t>;

// Checks how a parameter's text becomes 16-bit words: a device number for a reference or a table
// cell, or the value itself for inline fields. The fixture fakes a half-built program whose tables
// and symbols have hand-picked positions, so each expected word can be worked out as base plus
// position. Encoding may append cells to that program, which is why the table-driven tests create
// a fixture per row, while the lifting test keeps one on purpose to watch the cells add up. Errors
// are gathered in the linearizer state and compared as text next to the words.
struct Fixture {
    schema::Schema schema = builtinSchema();
    SymbolTable symbols;
    LinearProgram program;

    Fixture() {
        // The tables are sized by hand to match these positions. With eight globals and three
        // constants, the first lifted cells get 0xC008 and 0x8003.
        program.globalIndex = {{"g", 3}, {"5", 4}, {"16", 5}, {"1.5", 6}, {"hello", 7}};
        program.globals.resize(8);
        program.constIndex = {{"c", 0}, {"s", 2}, {"ANY_TEXT", 1}};
        program.consts.resize(3);
        symbols.define("n", SymbolType::LocalConst, 5);
        symbols.define("onlySymbol", SymbolType::Global, 9);
        symbols.define("kc", SymbolType::Const, 2);
        // Differs from c's table position, 0, so a test can tell which of the two was used.
        symbols.define("c", SymbolType::Const, 1);
        // One past the last usable index, 0x3FFF; added to the constant base it would run into the
        // numbers of the globals.
        symbols.define("farSymbol", SymbolType::Const, 0x4000);
    }

    // Words of one field, and the errors the encoding reported.
    std::pair<Words, std::string> encode(const std::string& value, const std::string& block = "",
                                         const std::string& field = "") {
        // A new state for each call keeps errors from piling up, but cells lifted into the program
        // remain.
        LinearizerState state(&schema);
        auto words = ParameterWords(state).encodeParam(value, program, symbols, block, field);
        return {words, messages(state.diagnostics.list)};
    }
};

TEST(ParameterWords, ReferencesBecomeDeviceNumbers) {
    struct Case {
        std::string value;
        std::optional<std::string> globalOffset;  // varOffsets "global"; none: entry removed
        Words expected;
        std::string errors;
    };
    // The prefix picks the table and its base: $g is 0xC000 + 3, @c is 0x8000 + 0, %s is 0x8000 +
    // 2 and #n is 0x4000 + 5. Without a table entry the symbol's index is used, as for
    // $onlySymbol. A reference that fails still yields one word, 0, along with its error.
    const std::vector<Case> cases = {
        {"$g", "0xC000", {0xC003}, ""},
        {"@c", "0xC000", {0x8000}, ""},
        {"%s", "0xC000", {0x8002}, ""},
        {"#n", "0xC000", {0x4005}, ""},
        {"$g", "0xD000", {0xD003}, ""},
        {"$g", "49152", {0x0003}, ""},  // not "0x" text: base 0
        {"$g", std::nullopt, {0xC003}, ""},
        {"$onlySymbol", "0xC000", {0xC009}, ""},
        {"$nosuch", "0xC000", {0}, "reference '$nosuch' names nothing declared\n"},
        {"#nosuch", "0xC000", {0},
         "local constant 'nosuch' has no number in the local-constant catalogue; give the device's catalogue "
         "(localConst.json) with --local-const\n"},
        {"@farSymbol", "0xC000", {0}, "'farSymbol' has index 16384, beyond the device numbers of its kind\n"},
    };
    for (const auto& c : cases) {
        Fixture f;
        if (c.globalOffset) {
            f.schema.binaryFormat.varOffsets["global"] = *c.globalOffset;
        } else {
            // With no entry in the schema the built-in base applies, so $g is 0xC003 again.
            f.schema.binaryFormat.varOffsets.erase("global");
        }
        const auto [words, errors] = f.encode(c.value);
        EXPECT_EQ(words, c.expected) << c.value << " with base " << c.globalOffset.value_or("(none)");
        EXPECT_EQ(errors, c.errors) << c.value;
    }
}

TEST(ParameterWords, FieldTypesDecideTheWord) {
    struct Case {
        std::string block;
        std::string field;
        std::string value;
        Words expected;
        std::string errors;
    };
    // allow_send writes the number itself, so -1 becomes 0xFFFF and 70000 is refused. duration and
    // output write the number of a global cell: 0x10 finds the cell keyed "16", and unknown values
    // get new cell 8. Hexadecimal may fill all 32 bits, while decimal stops at 2147483647. In
    // lists, an item that is not a reference is reported and left out, and a bad enum in a tuple
    // is reported but keeps its place as 0.
    const std::vector<Case> cases = {
        {"diag", "message", "hello", {0xC007}, ""},  // hello is no string global here: see below
        {"setOutput", "output", "0x1234", {0xC000 + 8}, ""},
        {"init_can", "allow_send", "0x1234", {0x1234}, ""},
        {"init_can", "allow_send", "-1", {0xFFFF}, ""},
        {"init_can", "allow_send", "70000", {0}, "inline value 70000 does not fit 16 bits\n"},
        {"init_can", "allow_send", "12abc", {0}, "Trailing characters after number\n"},
        {"init_can", "allow_send", "+5", {5}, ""},
        {"delay", "duration", "0xFFFFFFFF", {0xC008}, ""},  // a new cell with all 32 bits set
        {"delay", "duration", "0x100000000", {0}, "number 0x100000000 does not fit 32 bits\n"},
        {"delay", "duration", "2147483648", {0}, "number 2147483648 does not fit 32 bits\n"},
        {"delay", "duration", "5", {0xC004}, ""},
        {"delay", "duration", "0x10", {0xC005}, ""},
        {"delay", "duration", "1.5", {0xC006}, ""},
        {"if", "op", "GT", {0x0000}, ""},
        {"if", "op", "CompareOp::LE", {0x0002}, ""},
        {"script", "script", "kc", {0x8002}, ""},
        // The table position wins over a symbol index, which counts declarations, not table order.
        {"script", "script", "c", {0x8000}, ""},
        {"script", "script", "farSymbol", {0}, "'farSymbol' has index 16384, beyond the device numbers of its kind\n"},
        {"parse_can", "fields", "[$g,0,8,LITTLE,$g,8,8,BIG]", {0xC003, 0, 8, 0, 0xC003, 8, 8, 1}, ""},
        {"parse_can", "fields", "[$g,0,8,MIDDLE]", {0xC003, 0, 8, 0}, "Invalid tuple enum: MIDDLE\n"},
        {"diag", "args", "[$g,@c]", {0xC003, 0x8000}, ""},
        {"diag", "args", "[]", {}, ""},
        {"diag", "args", "[$g,5,@c]", {0xC003, 0x8000}, "list item '5' is not a reference and cannot be written\n"},
        {"diag", "args", "[$g, @c]", {0xC003}, "list item ' @c' is not a reference and cannot be written\n"},
    };
    for (const auto& c : cases) {
        // Rows that lift a value expect cell 8, which holds only if no earlier row has added one.
        Fixture f;
        // With the entry gone no global is called hello, so the text has to be lifted into the
        // constant table.
        if (c.value == "hello") f.program.globalIndex.erase("hello");
        const auto [words, errors] = f.encode(c.value, c.block, c.field);
        if (c.value == "hello") {
            // A bare text in a string field without a string global of that name is lifted.
            ASSERT_EQ(words.size(), 1u);
            EXPECT_EQ(words[0], 0x8003);
            // Five letters and the terminating zero need six bytes, padded to eight.
            EXPECT_EQ(f.program.consts.back(), (Variable{VarType::String, {'h', 'e', 'l', 'l', 'o', 0, 0, 0}}));
            continue;
        }
        EXPECT_EQ(words, c.expected) << c.block << "." << c.field << " = " << c.value;
        EXPECT_EQ(errors, c.errors) << c.block << "." << c.field << " = " << c.value;
    }
}

TEST(ParameterWords, LiftingReusesCells) {
    // One program serves all calls below, so their order matters: each lifted constant takes the
    // next position, 3 for "hi", 4 for "ANY_TEXT" and 5 for "+5".
    Fixture f;
    LinearizerState state(&f.schema);
    ParameterWords words(state);
    const auto first = words.encodeParam("\"hi\"", f.program, f.symbols);
    const auto second = words.encodeParam("\"hi\"", f.program, f.symbols);
    EXPECT_EQ(first, second);
    // Three constants from the fixture plus one for both uses of "hi".
    EXPECT_EQ(f.program.consts.size(), 4u);
    // A literal spelling a constant's name stands for that constant; a mandatory one is not reused.
    EXPECT_EQ(words.encodeParam("\"c\"", f.program, f.symbols), Words{0x8000});
    EXPECT_EQ(words.encodeParam("\"ANY_TEXT\"", f.program, f.symbols), Words{0x8004});
    // "+5" is no number for the tables: it becomes a string constant.
    EXPECT_EQ(words.encodeParam("+5", f.program, f.symbols, "delay", "duration"), Words{0x8005});
    // A fresh integer gets a new global cell.
    EXPECT_EQ(words.encodeParam("77", f.program, f.symbols, "delay", "duration"), Words{0xC008});
    EXPECT_EQ(f.program.globals.back(), (Variable{VarType::Int, {77, 0, 0, 0}}));
    EXPECT_TRUE(state.diagnostics.list.empty()) << messages(state.diagnostics.list);
}

TEST(ParameterWords, StringGlobalInStringField) {
    cfg::Graph graph;
    addGlobal(graph, "hello", "string");
    graph.chains.push_back(chain("device_start", {}, {node("n1", "diag", {{"message", "hello"}})}));
    // Runs the whole linearizer because string globals are recognized from the graph's
    // declarations, which the fixture's hand-made program does not have.
    Linearizer linearizer(&builtinSchema(), nullptr);
    auto result = linearizer.linearize(graph, SymbolTable{});
    ASSERT_TRUE(result.isOk());
    // The first and only global, 0xC000 + 0, and not a lifted constant.
    EXPECT_EQ(result.value().chains[0].actions[0].params, Words{0xC000});
}

TEST(ParameterWords, TriggerParameters) {
    Fixture f;
    LinearizerState state(&f.schema);
    cfg::Trigger makePhoto{"make_photo", {{"port", "NOPORT"}}};
    // An unknown enum name still fills its place with 0, so later parameters would not shift.
    EXPECT_EQ(ParameterWords(state).encodeTriggerParams(makePhoto, f.program, f.symbols), Words{0});
    EXPECT_EQ(messages(state.diagnostics.list), "trigger parameter 'port': Unknown trigger enum value: NOPORT\n");

    // A second state, because the first already holds the NOPORT error and this case must report
    // none.
    LinearizerState clean(&f.schema);
    // Listed out of order on purpose: the words must follow the schema's order, with the repeated
    // arg fields by index.
    cfg::Trigger command{"incoming_command", {{"arg_3", "$g"}, {"command", "\"go\""}, {"arg", "g"}, {"arg_2", "word"}, {"zz", "@c"}}};
    const Words words = ParameterWords(clean).encodeTriggerParams(command, f.program, f.symbols);
    // Order: command, arg, arg_2, arg_3, zz.
    EXPECT_EQ(words, (Words{0x8003, 0xC003, 0x8004, 0xC003, 0x8000}));
    EXPECT_TRUE(clean.diagnostics.list.empty()) << messages(clean.diagnostics.list);
}

}  // namespace
