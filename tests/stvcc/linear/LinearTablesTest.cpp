// Constant and global tables, literal collection and the variable index map for scripts.
#include <gtest/gtest.h>

#include "GraphFixtures.h"
#include "stvcc/linear/VariableIndexingPass.h"

namespace {

using namespace stvcc;
using namespace stvcc::linear;
using namespace stvcc::adapters;
using namespace stvcc::linear::testing;
using cfg::EdgeKind;

// Checks how the linearizer lays out the constant and global tables, which literals are collected
// into them, and that the index map given to scripts agrees with the result. Most tests build a
// small graph, run it through this helper and compare cells, names or device numbers, where a
// number is a table's base plus the position in it. The helper records a failure and returns an
// empty program when linearizing fails, so the calling test goes on and may fail again on its own
// expectations. The refusal tests call the linearizer directly, because they need the error list.
LinearProgram linearizeOk(const cfg::Graph& graph, const schema::Schema* schema = &builtinSchema(),
                          const CompiledScripts* scripts = nullptr) {
    Linearizer linearizer(schema, scripts);
    auto result = linearizer.linearize(graph, SymbolTable{});
    EXPECT_TRUE(result.isOk()) << (result.isOk() ? "" : messages(result.error()));
    return result.isOk() ? result.value() : LinearProgram{};
}

TEST(ConstantTable, MandatoryConstantsComeFromTheSchemaOrDefaultToAnyText) {
    cfg::Graph graph;
    schema::Schema noMandatory;
    // A schema that lists no mandatory constants adds none, which differs from having no schema at
    // all.
    EXPECT_TRUE(linearizeOk(graph, &noMandatory).consts.empty());

    const LinearProgram withoutSchema = linearizeOk(graph, nullptr);
    ASSERT_EQ(withoutSchema.consts.size(), 1u);
    // An empty text still takes a full four-byte word of zeros.
    EXPECT_EQ(withoutSchema.consts[0], (Variable{VarType::String, {0, 0, 0, 0}}));
    EXPECT_EQ(withoutSchema.constIndex.at("ANY_TEXT"), 0);

    schema::Schema withDefault;
    withDefault.twsCompat.mandatoryConsts = {"ANY_TEXT"};
    withDefault.twsCompat.mandatoryStringDefaults = {{"ANY_TEXT", "*"}};
    // The schema's default text replaces the empty one: one character, then zeros up to four
    // bytes.
    EXPECT_EQ(linearizeOk(graph, &withDefault).consts[0].value, (Bytes{'*', 0, 0, 0}));
}

TEST(ConstantTable, OrderFollowsSortKeys) {
    cfg::Graph graph;
    addConst(graph, "ten", "int", "10");
    addConst(graph, "two", "int", "2");
    addConst(graph, "ANY_TEXT", "string", "zzz");  // a declared mandatory constant sorts by its name
    addConst(graph, "k", "string", "value", "Alpha");
    graph.scripts["s1"] = {"s1", "main(){}", std::string("Beta")};
    const LinearProgram program = linearizeOk(graph);
    // The order fits the keys "10", "2", "Alpha", "ANY_TEXT", "Beta" compared as text with case
    // ignored. Numbers sort by their value's text, so 10 precedes 2; k and s1 sort by source name.
    // A plain byte comparison would put ANY_TEXT before Alpha, as 'N' is less than 'l'.
    EXPECT_EQ(names(program.constIndex), (std::vector<std::string>{"ten", "two", "k", "ANY_TEXT", "s1"}));
}

TEST(ConstantTable, StringLiteralsArePooledUnderFreeNames) {
    // Both the literal's own text and its first pooled name, __literal_abc, are taken by constants
    // with other values, so the prefix has to be applied a second time.
    cfg::Graph graph;
    addConst(graph, "abc", "string", "other");
    addConst(graph, "__literal_abc", "string", "other2");
    addConst(graph, "greeting", "string", "hi");
    graph.chains.push_back(chain("device_start", {},
                                 {node("n1", "diag", {{"message", "\"abc\""}}), node("n2", "diag", {{"message", "\"hi\""}})},
                                 {edge("n1", "n2")}));
    const LinearProgram program = linearizeOk(graph);
    // Asserted rather than expected, because at() on the next line would throw if the name were
    // absent.
    ASSERT_TRUE(program.constIndex.count("__literal___literal_abc"));
    EXPECT_EQ(program.consts[program.constIndex.at("__literal___literal_abc")].value, (Bytes{'a', 'b', 'c', 0}));
    // "hi" is the value of a declared constant: no extra cell.
    EXPECT_EQ(program.consts.size(), 5u);
}

TEST(ConstantTable, LaterConstantOfTheSameValueServesLiterals) {
    cfg::Graph graph;
    addConst(graph, "a", "string", "same");
    addConst(graph, "b", "string", "same");
    graph.chains.push_back(chain("device_start", {}, {node("n1", "diag", {{"message", "\"same\""}})}));
    const LinearProgram program = linearizeOk(graph);
    // Both constants keep their own names in the table, but the literal must refer to b and not to
    // a, so a change in how values are matched to cells shows up here.
    EXPECT_EQ(program.chains[0].actions[0].params[0], CONST_BASE + program.constIndex.at("b"));
}

TEST(ConstantTable, ScriptCellsHoldCompiledBytesOrSource) {
    cfg::Graph graph;
    graph.scripts["s"] = {"s", "main(){}", std::nullopt};
    const CompiledScripts compiled{{"s", Bytes{1, 2, 3}}};
    const LinearProgram withBytes = linearizeOk(graph, &builtinSchema(), &compiled);
    // Script bytes are stored at their exact length: three bytes stay three, without the
    // terminator and padding that string cells get.
    EXPECT_EQ(withBytes.consts[withBytes.constIndex.at("s")], (Variable{VarType::Script, {1, 2, 3}}));
    const LinearProgram withSource = linearizeOk(graph);
    // With no compiled scripts the cell falls back to the source text, again without a terminator.
    EXPECT_EQ(withSource.consts[withSource.constIndex.at("s")].value, (Bytes{'m', 'a', 'i', 'n', '(', ')', '{', '}'}));
}

TEST(GlobalTable, GlobalsAndNumericLiteralsShareOneOrder) {
    cfg::Graph graph;
    addGlobal(graph, "speed", "int", "7");
    addGlobal(graph, "name", "string");
    addGlobal(graph, "ratio", "float", "0.5", "Alpha");
    graph.chains.push_back(chain("device_start", {},
                                 {node("n1", "set", {{"result", "$speed"}, {"value", "007"}}),
                                  node("n2", "set", {{"result", "$speed"}, {"value", "0x1F"}}),
                                  node("n3", "set", {{"result", "$ratio"}, {"value", "3.14159265"}}),
                                  node("n4", "set", {{"result", "$ratio"}, {"value", "2.0"}}),
                                  node("n5", "set", {{"result", "$speed"}, {"value", "2"}})},
                                 {edge("n1", "n2"), edge("n2", "n3"), edge("n3", "n4"), edge("n4", "n5")}));
    const LinearProgram program = linearizeOk(graph);
    // Literals are keyed by normalized text: 0x1F becomes "31", 3.14159265 is shortened to
    // "3.14159" and 2.0 becomes "2", while 007 keeps its zeros. All keys then sort as text, so
    // "3.14159" precedes "31", and ratio precedes name because it sorts by its source name, Alpha.
    EXPECT_EQ(names(program.globalIndex), (std::vector<std::string>{"007", "2", "3.14159", "31", "ratio", "name", "speed"}));
    auto cell = [&](const std::string& key) { return program.globals[program.globalIndex.at(key)]; };
    // The key keeps the spelling, yet the cell holds the number 7, low byte first.
    EXPECT_EQ(cell("007"), (Variable{VarType::Int, {7, 0, 0, 0}}));
    EXPECT_EQ(cell("31"), (Variable{VarType::Int, {31, 0, 0, 0}}));
    Bytes pi;
    // The expected bits come from the shortened text, not from the literal in the graph, so digits
    // beyond the key are lost in the cell as well.
    writeU32(pi, std::bit_cast<std::uint32_t>(3.14159f));
    EXPECT_EQ(cell("3.14159"), (Variable{VarType::Float, pi}));
    // A global without an initial value has no bytes at all, not a zero word.
    EXPECT_TRUE(cell("name").value.empty());
    // 2.0 and 2 share the integer cell.
    const auto& actions = program.chains[0].actions;
    // The result fields of these two nodes differ, so index 1 must be the value field for the
    // words to match.
    EXPECT_EQ(actions[3].params[1], actions[4].params[1]);
    // Three declared globals plus the four distinct literals 007, 31, 3.14159 and 2.
    EXPECT_EQ(program.globals.size(), 7u);
}

TEST(Tables, RefuseValuesThatWouldBeWrittenDifferently) {
    struct Case {
        const char* what;
        cfg::Graph graph;
        std::string message;
    };
    // The cases are filled in by index, so adding one means raising this size too.
    std::vector<Case> cases(3);
    cases[0].what = "const text with trailing letters";
    addConst(cases[0].graph, "c", "int", "12abc");
    cases[0].message = "constant 'c': integer value '12abc' is not a whole 32-bit number";
    cases[1].what = "global init beyond 32 bits";
    // The largest signed 32-bit value is 2147483647.
    addGlobal(cases[1].graph, "g", "int", "3000000000");
    cases[1].message = "global 'g': integer value '3000000000' is not a whole 32-bit number";
    cases[2].what = "version beyond 16 bits";
    cases[2].graph.version = 70000;
    cases[2].message = "program version 70000 does not fit the image's 16-bit field";
    for (const auto& c : cases) {
        Linearizer linearizer(&builtinSchema(), nullptr);
        auto result = linearizer.linearize(c.graph, SymbolTable{});
        // Must stop the test here, because the next line asks the result for its errors.
        ASSERT_FALSE(result.isOk()) << c.what;
        // Compares the whole text, so a second diagnostic for the same graph would also fail.
        EXPECT_EQ(messages(result.error()), c.message + "\n") << c.what;
    }
}

TEST(Tables, RefuseTablesWhoseDeviceNumbersWouldOverlap) {
    cfg::Graph graph;
    // The bound is inclusive: 0 to 0x4000 makes 16385 globals, one too many. The last would be
    // numbered 0xC000 + 0x4000 = 0x10000, which no longer fits 16 bits.
    for (int i = 0; i <= 0x4000; ++i) addGlobal(graph, "g" + std::to_string(i), "int", "0");
    Linearizer linearizer(&builtinSchema(), nullptr);
    auto result = linearizer.linearize(graph, SymbolTable{});
    ASSERT_FALSE(result.isOk());
    EXPECT_EQ(messages(result.error()), "the global table holds 16385 cells; the device numbers of at most 16384 fit\n");
}

TEST(LiteralCollection, VariadicIndex) {
    // The bare name counts as 1 and suffixes start at 2, so arg_1 and arg_01 are refused while
    // arg_02 is read as 2. The suffix must be all digits and fit an int; -1 marks a name outside
    // the series.
    const std::vector<std::pair<std::string, int>> cases = {
        {"arg", 1}, {"arg_2", 2}, {"arg_10", 10}, {"arg_1", -1}, {"arg_0", -1},
        {"arg_x", -1}, {"arg_", -1}, {"argument", -1}, {"arg_2x", -1}, {"ar", -1},
        {"arg_01", -1}, {"arg_02", 2}, {"arg_2147483647", 2147483647}, {"arg_2147483648", -1}, {"", -1},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(schema::getVariadicIndex(name, "arg"), expected) << name;
}

TEST(LiteralCollection, FilesValuesIntoNumbersOrStrings) {
    struct Case {
        std::string text;
        std::string number;  // empty: no numeric key
        std::string string;  // empty: no string candidate
    };
    // A value goes to one set or to neither. Hexadecimal and fractional numbers are rewritten,
    // decimal integers keep their spelling, and forms such as +5 and 1e5 count as text.
    // References, lists and empty values are not literals.
    const std::vector<Case> cases = {
        {"42", "42", ""},    {"-7", "-7", ""},      {"0x10", "16", ""}, {"1.50", "1.5", ""},
        {"2.0", "2", ""},    {"+5", "", "+5"},      {"abc", "", "abc"}, {"\"q\"", "", "q"},
        {"$x", "", ""},      {"[1,2]", "", ""},     {"", "", ""},       {"0x1G", "", "0x1G"},
        {"1e5", "", "1e5"},  {"007", "007", ""},
    };
    for (const auto& c : cases) {
        std::set<std::string> numbers, strings;
        LiteralCollection::collectLiteralFromValue(c.text, numbers, &strings);
        // An empty expectation means an empty set; a set holding an empty string would fail.
        EXPECT_EQ(numbers, c.number.empty() ? std::set<std::string>{} : std::set<std::string>{c.number}) << c.text;
        EXPECT_EQ(strings, c.string.empty() ? std::set<std::string>{} : std::set<std::string>{c.string}) << c.text;
    }
}

TEST(LiteralCollection, FieldTypesDecideWhatIsPooled) {
    cfg::Graph graph;
    addGlobal(graph, "label", "string");
    addGlobal(graph, "count", "int");
    graph.chains.push_back(chain(
        "incoming_command", {{"command", "\"count\""}, {"arg_3", "5"}},
        {node("n1", "diag", {{"message", "label"}}), node("n2", "sms", {{"phone", "count"}, {"message", "plain"}}),
         node("n3", "if", {{"left", "$count"}, {"op", "GT"}, {"right", "[1,2]"}}),
         node("n4", "init_can", {{"allow_send", "1"}, {"bitrate", "500"}, {"self_reception", "0"}}),
         node("n5", "delay", {{"duration", "abc"}})},
        {edge("n1", "n2"), edge("n2", "n3"), edge("n3", "n4", EdgeKind::Then), edge("n4", "n5")}));
    LinearizerState state(&builtinSchema());
    LiteralCollection collection(state);
    // Leaves its results in the shared state: the texts to pool and the names of string globals,
    // both checked below.
    collection.preCollectStringLiterals(graph);
    // "count" quoted in a ref trigger field is pooled although a global has that name; a string
    // global named in a string field is not; the bare word in the int field is.
    // A bare word in the repeated ref field counts as text too.
    EXPECT_EQ(state.stringLiterals, (std::set<std::string>{"5", "abc", "count", "plain"}));
    // Only globals of type string are listed; count is an int and stays out.
    EXPECT_EQ(state.stringGlobals, (std::set<std::string, std::less<>>{"label"}));
    std::set<std::string> numbers;
    // Of all the fields only bitrate yields a number. The duration abc is not numeric and was
    // already taken as text.
    collection.collectLiftedLiterals(graph, numbers);
    // Enum and int-only value fields and the repeated ref field arg_3 contribute nothing.
    EXPECT_EQ(numbers, (std::set<std::string>{"500"}));
}

TEST(VariableIndexMap, NumbersMatchTheTablesAndCoverSourceNames) {
    cfg::Graph graph;
    addGlobal(graph, "speed_1", "int", std::nullopt, "Speed");
    addConst(graph, "abc", "string", "x");
    addConst(graph, "k2", "int", "4", "abc");  // a source name equal to another constant's name
    graph.scripts["s"] = {"s", "main(){}", std::string("Script")};
    graph.chains.push_back(chain("device_start", {},
                                 {node("n1", "set", {{"result", "$speed_1"}, {"value", "5"}}),
                                  node("n2", "diag", {{"message", "\"abc\""}})},
                                 {edge("n1", "n2")}));
    // A copy, because the shared schema is const and other tests rely on its contents.
    schema::Schema schema = builtinSchema();
    schema.localConsts["TEMP"] = {12, "int", "", {"T1", "SHARED"}};
    schema.localConsts["ZED"] = {13, "int", "", {"SHARED"}};

    const adapters::VariableIndexMap map = adapters::VariableIndexingPass().build(graph, &schema);
    // Uses the same graph and schema as the map. Pooled literals take positions in the tables too,
    // so a different input could shift the numbers being compared.
    const LinearProgram program = linearizeOk(graph, &schema);
    EXPECT_EQ(map.globals.at("Speed"), map.globals.at("speed_1"));
    EXPECT_EQ(map.globals.at("speed_1"), GLOBAL_BASE + program.globalIndex.at("speed_1"));
    EXPECT_EQ(map.globals.at("5"), GLOBAL_BASE + program.globalIndex.at("5"));
    EXPECT_EQ(map.consts.at("__literal_abc"), CONST_BASE + program.constIndex.at("__literal_abc"));
    EXPECT_EQ(map.consts.at("Script"), CONST_BASE + program.constIndex.at("s"));
    EXPECT_EQ(map.consts.at("abc"), CONST_BASE + program.constIndex.at("k2"));  // k2 is entered after abc
    // The catalogue number is added to the local-constant base: 0x4000 + 12. The alias T1 shares
    // it.
    EXPECT_EQ(map.localConsts.at("TEMP"), 0x400C);
    EXPECT_EQ(map.localConsts.at("T1"), 0x400C);
    // Both entries list this alias; ZED's number, 0x4000 + 13, replaces TEMP's.
    EXPECT_EQ(map.localConsts.at("SHARED"), 0x400D);

    const adapters::VariableIndexMap bare = adapters::VariableIndexingPass().build(cfg::Graph{}, nullptr);
    EXPECT_TRUE(bare.localConsts.empty());
    // Even an empty graph without a schema has the mandatory text, at position 0 of the constants,
    // hence 0x8000.
    EXPECT_EQ(bare.consts, (std::map<std::string, std::uint16_t>{{"ANY_TEXT", 0x8000}}));
}

}  // namespace
