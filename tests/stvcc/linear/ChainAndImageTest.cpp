// Chain linearization and the device image bytes.
#include <gtest/gtest.h>

#include <utility>

#include "GraphFixtures.h"
#include "ImageDecoder.h"
#include "stvcc/linear/BinaryEmitter.h"

namespace {

using namespace stvcc;
using namespace stvcc::linear;
using namespace stvcc::adapters;
using namespace stvcc::linear::testing;
using cfg::EdgeKind;
using Words = std::vector<std::uint16_t>;

// The parts of a linearizer that make the chains, over their own state.
struct ChainParts {
    explicit ChainParts(const schema::Schema* schema) : state(schema), words(state), chains(state, words) {}

    // Members are built in the order they are declared: words is given state, and chains is given
    // both. Moving state below either of them would hand a constructor an object that does not
    // exist yet.
    LinearizerState state;
    ParameterWords words;
    ChainLinearizer chains;
};

// The results are held by value, so they outlive the ChainParts they came from.
struct Linearized {
    LinearChain chain;
    // Node ids in visiting order, including nodes that make no action.
    std::vector<std::string> order;
    std::string errors;
};

// A fresh ChainParts and program for each call keep diagnostics and working lists of one chain out
// of the next. The order comes from a separate computeRPO call on the same graph, and the errors
// are read from the state that the linearizer reported into.
Linearized linearizeChain(const cfg::ChainGraph& graphChain, const schema::Schema* schema = &builtinSchema()) {
    ChainParts parts(schema);
    LinearProgram program;
    Linearized out;
    out.order = computeRPO(graphChain);
    out.chain = parts.chains.linearizeChain(graphChain, program, SymbolTable{});
    out.errors = messages(parts.state.diagnostics.list);
    return out;
}

// The pending jumps as "index>target/kind" texts, the target an action number (0: none).
std::vector<std::string> jumps(const LinearChain& chain) {
    std::vector<std::string> out;
    for (const auto& j : chain.pendingJumps) {
        // The source is an index from 0 but the target is a number from 1, so "0>2/1" leads from
        // the first action to the second. The kind is 0 for a next edge, 1 for then and 2 for
        // else.
        out.push_back(std::to_string(j.actionIndex) + ">" + std::to_string(j.target) + "/" + std::to_string(j.kind));
    }
    return out;
}

TEST(ChainLinearization, OrderAliasesAndJumps) {
    const cfg::Node save = node("", "save_point");
    // A save_point makes one action, so cases that need no particular block can count their nodes.
    auto at = [&](std::string id, std::string block = "save_point") { return node(std::move(id), std::move(block)); };
    struct Case {
        const char* what;
        cfg::ChainGraph chain;
        std::vector<std::string> order;
        // Can be smaller than the order, since nop and return nodes are visited but make no
        // action.
        std::size_t actions;
        std::vector<std::string> jumps;
    };
    // An edge into nops is followed through them: in "nop run" the edge from a passes n1 and n2
    // and lands on b, the second action, giving "0>2/0". When the way ends without an action, as
    // in a nop cycle, at a return or at an id no node has, the target is 0. Edges leaving a node
    // without an action add no jump, nor do edges of unreachable nodes or of an unknown kind. With
    // two next edges only the last target, c, is visited, so the jump to b gets 0.
    const std::vector<Case> cases = {
        {"trigger only", chain("device_start", {}, {}), {}, 0, {}},
        {"diamond",
         chain("device_start", {},
               {node("cond", "if", {{"left", "$x"}, {"op", "GT"}, {"right", "$x"}}), at("yes"), at("no"), at("join")},
               {edge("cond", "yes", EdgeKind::Then), edge("cond", "no", EdgeKind::Else), edge("yes", "join"),
                edge("no", "join")}),
         {"cond", "yes", "no", "join"}, 4, {"0>2/1", "0>3/2", "1>4/0", "2>4/0"}},
        {"nop entry", chain("device_start", {}, {at("n", "nop"), at("x")}, {edge("n", "x")}), {"n", "x"}, 1, {}},
        {"nop run",
         chain("device_start", {}, {at("a"), at("n1", "nop"), at("n2", "nop"), at("b")},
               {edge("a", "n1"), edge("n1", "n2"), edge("n2", "b")}),
         {"a", "n1", "n2", "b"}, 2, {"0>2/0"}},
        {"nop cycle",
         chain("device_start", {}, {at("a"), at("n1", "nop"), at("n2", "nop")},
               {edge("a", "n1"), edge("n1", "n2"), edge("n2", "n1")}),
         {"a", "n1", "n2"}, 1, {"0>0/0"}},
        {"jump to return",
         chain("device_start", {}, {at("a"), at("r", "return")}, {edge("a", "r")}), {"a", "r"}, 1, {"0>0/0"}},
        {"unreachable node",
         chain("device_start", {}, {at("a"), at("b"), at("lost")}, {edge("a", "b"), edge("lost", "b")}), {"a", "b"}, 2,
         {"0>2/0"}},
        {"two next edges",
         chain("device_start", {}, {at("a"), at("b"), at("c")}, {edge("a", "b"), edge("a", "c")}), {"a", "c"}, 2,
         {"0>0/0", "0>2/0"}},
        {"jump to an id no node has", chain("device_start", {}, {at("a")}, {edge("a", "gone")}), {"a", "gone"}, 1,
         {"0>0/0"}},
        {"edge of no known kind",
         chain("device_start", {}, {at("a"), at("b")}, {edge("a", "b"), edge("b", "a", static_cast<EdgeKind>(7))}),
         {"a", "b"}, 2, {"0>2/0"}},
    };
    for (const auto& c : cases) {
        const Linearized out = linearizeChain(c.chain);
        EXPECT_EQ(out.order, c.order) << c.what;
        EXPECT_EQ(out.chain.actions.size(), c.actions) << c.what;
        EXPECT_EQ(jumps(out.chain), c.jumps) << c.what;
    }
    // One linearizer keeps its working lists from chain to chain: taking the cases one after the
    // other, both ways round, gives each the chain it gets alone.
    ChainParts shared(&builtinSchema());
    LinearProgram program;
    for (std::size_t i = 0; i < 2 * cases.size(); ++i) {
        // With 10 cases, i from 0 to 9 picks cases 0 to 9 and i from 10 to 19 picks 9 down to 0.
        // An inner case thus follows both of its neighbours, and the last case follows itself.
        const Case& c = cases[i < cases.size() ? i : 2 * cases.size() - 1 - i];
        EXPECT_EQ(shared.chains.linearizeChain(c.chain, program, SymbolTable{}), linearizeChain(c.chain).chain) << c.what;
    }
}

TEST(ChainLinearization, OpcodesAndFieldOrder) {
    // A copy, because the added blocks must not reach the built-in schema that other tests use.
    schema::Schema schema = builtinSchema();
    schema.blocks["wide"] = schema.blocks["save_point"];
    // Wider than the opcode's byte: 0x1FF is cut to 0xFF below, without an error.
    schema.blocks["wide"].id = "0x1FF";
    schema.blocks["bare"] = schema.blocks["save_point"];
    // Digits without the 0x prefix do not count as a hexadecimal id, so a step of this block is
    // reported further down.
    schema.blocks["bare"].id = "13";
    const auto good = linearizeChain(chain("device_start", {},
                                           {node("a", "wide"), node("b", "if", {{"zz", "1"}, {"op", "LT"}, {"right", "2"}, {"left", "3"}})},
                                           {edge("a", "b")}),
                                     &schema);
    ASSERT_EQ(good.chain.actions.size(), 2u);
    EXPECT_EQ(good.chain.actions[0].opcode, 0xFF);
    EXPECT_EQ(good.chain.actions[1].opcode, 0x01);
    EXPECT_EQ(good.errors, "");
    // left, right, op, then the undeclared zz; words of the lifted literals 3, 2 and 1.
    ChainParts parts(&schema);
    // A new program, so the lifted literals are numbered from 0xC000 in the order their fields are
    // written.
    LinearProgram program;
    const Action action = parts.chains.convertNode(node("b", "if", {{"zz", "1"}, {"op", "LT"}, {"right", "2"}, {"left", "3"}}),
                                                 program, SymbolTable{});
    // The enum name LT becomes the word 0x0001 itself and takes no constant, so zz, written last,
    // gets the third constant.
    EXPECT_EQ(action.params, (Words{0xC000, 0xC001, 0x0001, 0xC002}));
    // Nodes of one block with other parameter names in between: each is written in its own order,
    // as a linearizer that meets it first writes it.
    const std::vector<cfg::Node> sameBlock = {
        node("c", "if", {{"op", "LT"}, {"right", "2"}, {"left", "3"}}),
        node("c2", "if", {{"op", "LT"}, {"right", "2"}, {"zz", "3"}}),
        node("d", "if", {{"left", "3"}, {"op", "LT"}, {"right", "2"}, {"zy", "4"}}),
        node("e", "if", {{"", "3"}, {"op", "GT"}}),
        node("f", "if", {{"left", "3"}, {"op", "LT"}, {"right", "2"}, {"zy", "4"}}),
        node("g", "if", {{"zz", "1"}, {"op", "LT"}, {"right", "2"}, {"left", "3"}}),
    };
    for (const cfg::Node& n : sameBlock) {
        // A new converter gives the expected words, while parts has already met other sets of
        // names for this block. Both receive the same program, so a difference points to what
        // parts kept. The nodes drop a declared field, swap the undeclared one, use an empty name,
        // and return to earlier sets in f and g.
        const Words expected = ChainParts(&schema).chains.convertNode(n, program, SymbolTable{}).params;
        EXPECT_EQ(parts.chains.convertNode(n, program, SymbolTable{}).params, expected) << n.id;
    }

    // One run reports all three problems: an unknown trigger does not keep the steps from being
    // converted, and a bad step does not stop the next one. The trigger's message comes first,
    // then the steps in visiting order.
    const auto bad = linearizeChain(chain("no_such_event", {}, {node("a", "bare"), node("b", "no_such_block")}, {edge("a", "b")}), &schema);
    EXPECT_EQ(bad.errors,
              "chain 'c': trigger 'no_such_event' is not in the block schema\n"
              "chain 'c' step 'bare': block 'bare' has no hexadecimal id in the block schema\n"
              "chain 'c' step 'no_such_block': block 'no_such_block' is not in the block schema\n");
}

// Takes ints so that hex and decimal values can be mixed; only the low eight bits are kept, so
// callers stay within 0 to 255.
Bytes bytes(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// Every image is written twice: from the program, and from a copy handed over (which releases
// its chains as it goes); both must give the same bytes.
Bytes emitOk(const LinearProgram& program) {
    auto result = BinaryEmitter().emit(program);
    EXPECT_TRUE(result.isOk());
    // Copied before the move so that the caller's program stays whole for later use.
    LinearProgram handedOver = program;
    auto consumed = BinaryEmitter().emit(std::move(handedOver));
    EXPECT_TRUE(consumed.isOk());
    // value() may be read only from a success, and the EXPECT lines above do not stop the
    // function. After a failure the caller gets empty bytes.
    if (result.isOk() && consumed.isOk()) EXPECT_EQ(consumed.value(), result.value());
    return result.isOk() ? result.value() : Bytes{};
}

TEST(BinaryEmitter, WorkedExampleByteForByte) {
    LinearProgram program;
    program.version = 5;
    program.consts = {{VarType::String, {0x68, 0x69, 0x00, 0x00}}};
    program.globals = {{VarType::Int, {0x2A, 0x00, 0x00, 0x00}}};
    // No pending jumps are set, so the actions run in order: action 0 gets 2 for both successors
    // and the last action gets 0.
    LinearChain chain;
    chain.triggerId = 0x04;
    chain.triggerParams = {0x8000};
    chain.actions = {{0x02, {0xC000, 0x8000}}, {0x09, {0x8000}}};
    program.chains = {chain};
    const Bytes image = emitOk(program);
    // The 9 in the header is the place of the chain record in four-byte words: 36 / 4. The record
    // gives the action count 2, trigger 0x04 and one parameter word, then two zero bytes up to the
    // next word boundary. An action is its opcode, its parameter count, its parameters, filling
    // when their count is odd, and the then and else numbers. The record and its two actions take
    // 12 bytes each, hence 36 + 36 = 72.
    const Bytes expected = bytes({
        0x05, 0x00, 0x01, 0x00, 0x09, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // header
        0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x68, 0x69, 0x00, 0x00,  // constants
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x2A, 0x00, 0x00, 0x00,  // globals
        0x00, 0x00, 0x02, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x80, 0x00, 0x00,  // chain record at byte 36
        0x02, 0x00, 0x02, 0x00, 0x00, 0xC0, 0x00, 0x80, 0x02, 0x00, 0x02, 0x00,  // action 0
        0x09, 0x00, 0x01, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // action 1
    });
    EXPECT_EQ(image.size(), 72u);
    EXPECT_EQ(image, expected);
}

TEST(BinaryEmitter, ProtocolVersion) {
    struct Case {
        std::uint16_t version;
        std::vector<VarType> globals;
        std::vector<VarType> consts;
        std::uint16_t expected;
    };
    // The result is the highest of three values: the program's own version, a floor of 2, and what
    // the globals need, which is 4 for a float and 5 for a string. A higher version such as 7 is
    // kept. Constants have no say: version 3 with float and string constants stays 3.
    const std::vector<Case> cases = {
        {0, {}, {}, 2},
        {1, {}, {}, 2},
        {2, {}, {}, 2},
        {3, {VarType::Int}, {}, 3},
        {3, {VarType::Float}, {}, 4},
        {3, {VarType::String, VarType::Float}, {}, 5},
        {4, {VarType::Float, VarType::String}, {}, 5},
        {7, {VarType::String}, {}, 7},
        {3, {}, {VarType::Float, VarType::String}, 3},
    };
    for (const auto& c : cases) {
        LinearProgram program;
        program.version = c.version;
        for (VarType t : c.globals) program.globals.push_back({t, {}});
        // The cells stay empty because only their types matter to the choice.
        for (VarType t : c.consts) program.consts.push_back({t, {}});
        EXPECT_EQ(BinaryEmitter::determineProtocolVersion(program), c.expected) << "version " << c.version;
    }
}

TEST(BinaryEmitter, SectionsAndRecords) {
    LinearProgram program;
    program.version = 3;
    program.globals = {{VarType::Int, {}}, {VarType::Int, {1, 2, 3, 4}}};
    // Constants carry a type code and a word count even at protocol 3, where globals do not. Five
    // bytes need two words, so three zeros follow them.
    program.consts = {{VarType::Int, {}}, {VarType::String, {1, 2, 3, 4, 5}}};
    // Below protocol 4 globals are bare words; an empty cell is one word of zeros either way.
    EXPECT_EQ(emitOk(program), bytes({0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                      0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0x01, 0x00, 0x02, 0x00, 1, 2, 3, 4, 5, 0, 0, 0,
                                      0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 1, 2, 3, 4}));

    // 1025 bytes fill 256 words and one byte of another, so the cell must count 257 words.
    Variable script{VarType::Script, Bytes(1025, 0xAB)};
    Bytes record;
    program = {};
    program.consts = {script};
    const Bytes image = emitOk(program);
    // Without chains the header is 8 bytes and the constant count takes 4 more, so the first
    // cell's type code starts at byte 12 and its word count at byte 14, low byte first.
    EXPECT_EQ(image[12], 0x02);  // type code of a script
    EXPECT_EQ(image[14] | (image[15] << 8), 257);
}

TEST(BinaryEmitter, ChainRecordsAndSuccessors) {
    auto chainBytes = [](const LinearChain& chain) {
        LinearProgram program;
        program.version = 3;
        program.chains = {chain};
        const Bytes image = emitOk(program);
        return Bytes(image.begin() + 20, image.end());  // header 12 bytes, two empty sections
    };
    LinearChain noActions;
    noActions.triggerId = 0x01;
    noActions.triggerParams = {0x8001};
    // The first four bytes include the action count, 0 here, followed by the trigger id and the
    // parameter count. One parameter word leaves half a word, which is filled with zeros; the two
    // parameters below need no filling.
    EXPECT_EQ(chainBytes(noActions), bytes({0, 0, 0, 0, 1, 0, 1, 0, 0x01, 0x80, 0, 0}));
    noActions.triggerParams = {0x8001, 0x8002};
    EXPECT_EQ(chainBytes(noActions), bytes({0, 0, 0, 0, 1, 0, 2, 0, 0x01, 0x80, 0x02, 0x80}));

    struct Case {
        const char* what;
        std::vector<PendingJump> jumps;
        // The then and else numbers per action, counted from 1, with 0 for no successor.
        std::vector<std::pair<std::uint16_t, std::uint16_t>> successors;
    };
    // Running on to the next action applies only to a chain without jumps. Once there is a jump,
    // even one from an index beyond the actions, an action without its own jump gets 0 and 0. Kind
    // 0 sets both numbers, kind 1 only the first and kind 2 only the second, so {0, 2, 1} and {0,
    // 3, 2} together give action 0 the pair 2 and 3. A later jump overwrites an earlier one: 3
    // replaces 2.
    const std::vector<Case> cases = {
        {"in order", {}, {{2, 2}, {3, 3}, {0, 0}}},
        {"jump to a node without action", {{0, 0, 0}}, {{0, 0}, {0, 0}, {0, 0}}},
        {"later jump wins", {{0, 2, 0}, {0, 3, 0}}, {{3, 3}, {0, 0}, {0, 0}}},
        {"then without else", {{0, 2, 1}}, {{2, 0}, {0, 0}, {0, 0}}},
        {"then and else", {{0, 2, 1}, {0, 3, 2}, {1, 1, 0}}, {{2, 3}, {1, 1}, {0, 0}}},
        {"jump from beyond the actions", {{7, 1, 0}}, {{0, 0}, {0, 0}, {0, 0}}},
    };
    // The cases also go into one image, each chain followed by a shorter one without jumps: every
    // record must still read back with its own successors.
    LinearProgram program;
    LinearChain shorter;
    // Two actions against the three of a case, with no jumps: the expected pairs are 2, 2 and 0,
    // 0, so a successor left over from the chain before would show.
    shorter.actions = {{4, {}}, {5, {}}};
    for (const auto& c : cases) {
        LinearChain chain;
        chain.actions = {{1, {}}, {2, {}}, {3, {}}};
        chain.pendingJumps = c.jumps;
        EXPECT_EQ(BinaryEmitter::buildChainContext(chain).successors, c.successors) << c.what;
        program.chains.push_back(chain);
        program.chains.push_back(shorter);
    }
    const auto decoded = decodeImage(emitOk(program));
    ASSERT_TRUE(decoded.isOk()) << decoded.error();
    ASSERT_EQ(decoded.value().chains.size(), 2 * cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Chains were added in pairs: chain 2 * i is case i and chain 2 * i + 1 is the shorter one
        // behind it.
        auto successors = [&](std::size_t chain) {
            std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
            for (const auto& action : decoded.value().chains[chain].actions) out.emplace_back(action.thenNumber, action.elseNumber);
            return out;
        };
        EXPECT_EQ(successors(2 * i), cases[i].successors) << cases[i].what;
        EXPECT_EQ(successors(2 * i + 1), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{2, 2}, {0, 0}}))
            << cases[i].what;
    }
}

TEST(BinaryEmitter, RefusesCountsBeyondTheirFields) {
    LinearProgram tooManyChains;
    // One more than a 16-bit count can hold.
    tooManyChains.chains.resize(65536);
    auto result = BinaryEmitter().emit(tooManyChains);
    ASSERT_FALSE(result.isOk());
    EXPECT_EQ(messages(result.error()), "the program has 65536 chains; the image holds at most 65535\n");

    LinearProgram wideAction;
    wideAction.chains.resize(1);
    wideAction.chains[0].actions = {{2, Words(65536, 0)}};
    wideAction.chains[0].triggerParams = Words(65536, 0);
    // A cell's size is a 16-bit count of four-byte words, so 65535 * 4 = 262140 bytes is the most;
    // one byte more would need word 65536.
    wideAction.consts = {{VarType::String, Bytes(262141, 1)}};
    result = BinaryEmitter().emit(wideAction);
    ASSERT_FALSE(result.isOk());
    // The emitter gathers the problems instead of stopping at the first: constants come before
    // chains, and a chain's trigger before its actions. Cells are numbered from 0, chains and
    // actions from 1.
    EXPECT_EQ(messages(result.error()),
              "constant cell 0 holds 262141 bytes; a cell holds at most 262140\n"
              "chain 1 has 65536 trigger parameter words; at most 65535 fit\n"
              "chain 1 action 1 has 65536 parameter words; at most 65535 fit\n");
}

// A "goto" block is an action only where control reaches it, so no count before the graph sees
// it: the linearizer counts the actions as it makes them and stops at the first beyond the image.
TEST(ChainLinearization, StopsAtTheFirstActionBeyondTheImage) {
    std::vector<cfg::Node> nodes;
    std::vector<cfg::Edge> edges;
    // A straight line of 65540 nodes passes the limit of 65535 by five, so stopping at the first
    // excess action differs from converting the whole line.
    for (int i = 0; i < 65540; ++i) {
        nodes.push_back(node("n" + std::to_string(i), "goto"));
        if (i > 0) edges.push_back(edge("n" + std::to_string(i - 1), "n" + std::to_string(i)));
    }
    const Linearized out = linearizeChain(chain("device_start", {}, std::move(nodes), std::move(edges)));
    EXPECT_EQ(out.errors, "chain 1 has 65536 actions; a chain holds at most 65535\n");
    // The action that broke the limit is still in the list: 65535 and one more. The four nodes
    // after it make none.
    EXPECT_EQ(out.chain.actions.size(), 65536u);
}

// Odd values in every kind of field, odd graphs, with and without a schema: the back end reports
// or writes, and what it writes reads back; it never throws.
TEST(BackEnd, OddInputIsReportedOrWrittenNeverThrown) {
    const std::vector<std::string> values = {
        "", "$", "@", "#", "%", "[", "]", "[]", "[,]", "[$g,]", "[$g,,@c]", "\"", "\"\"", "\"x\\\"", "-", "+", ".",
        "0x", "0X", "0x-5", "1e999.0", "-1e-999.5", "nan.0", "inf.5", "99999999999999999999", "-2147483649",
        "0xFFFFFFFFF", "x.y", "GT", "CompareOp::", "CompareOp::XX", "LITTLE", "$nosuch", "#nosuch", "%g", "@g",
        "\xFF\xFE", std::string(300, 'a'),
    };
    // One field of each kind the schema has: string, int-only value, value taking references, ref,
    // enum, tuple array, reference array, int.
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"diag", "message"},    {"init_can", "allow_send"}, {"set", "value"},  {"set", "result"}, {"if", "op"},
        {"parse_can", "fields"}, {"diag", "args"},          {"delay", "duration"}, {"no_block", "x"},
    };
    const std::vector<std::pair<std::string, std::string>> triggerFields = {
        {"incoming_command", "command"}, {"incoming_command", "arg_2"}, {"make_photo", "port"},
        {"incoming_sms", "authorized_numbers"}, {"incoming_event", "group"}, {"no_trigger", "x"},
    };
    // Counts the images written over both schema passes, so that a run of nothing but refusals is
    // noticed at the end.
    int written = 0;
    // The cast gives both list entries one pointer type, which the deduced initializer list needs.
    for (const schema::Schema* schema : {&builtinSchema(), static_cast<const schema::Schema*>(nullptr)}) {
        for (const std::string& value : values) {
            cfg::Graph graph;
            // The names g and c exist so that values such as "[$g,,@c]" have something to refer
            // to, while "$nosuch" does not.
            addGlobal(graph, "g", "int", "1");
            addConst(graph, "c", "string", "text");
            std::vector<cfg::Node> nodes;
            std::vector<cfg::Edge> edges;
            for (std::size_t i = 0; i < fields.size(); ++i) {
                // The same odd value goes into one field of each node, so a single graph tries it
                // in the whole list of fields.
                nodes.push_back(node("n" + std::to_string(i), fields[i].first, {{fields[i].second, value}}));
                if (i > 0) edges.push_back(edge("n" + std::to_string(i - 1), "n" + std::to_string(i)));
            }
            // The id "missing" belongs to no node, yet edges lead into it and out of it.
            edges.push_back(edge("n0", "missing", EdgeKind::Then));
            edges.push_back(edge("missing", "n1"));
            for (const auto& [event, field] : triggerFields) {
                // The nodes and edges are copied, not moved, since the next trigger field builds
                // another chain from them.
                graph.chains.push_back(chain(event, {{field, value}}, nodes, edges));
            }
            Linearizer linearizer(schema, nullptr);
            // Declared outside the macro so that the result built inside ASSERT_NO_THROW can still
            // be used after it.
            std::optional<Result<LinearProgram, Diagnostics>> linear;
            ASSERT_NO_THROW(linear.emplace(linearizer.linearize(graph, SymbolTable{}))) << "'" << value << "'";
            if (!linear->isOk()) {
                // A refusal must give a reason. There is no program to write then, so the loop
                // goes on to the next value.
                EXPECT_FALSE(linear->error().empty());
                continue;
            }
            std::optional<Result<Bytes, Diagnostics>> image;
            ASSERT_NO_THROW(image.emplace(BinaryEmitter().emit(linear->value()))) << "'" << value << "'";
            // What the linearizer accepts, the emitter must accept too: a refusal is allowed only
            // in the first stage.
            ASSERT_TRUE(image->isOk()) << "'" << value << "'";
            const auto decoded = decodeImage(image->value());
            EXPECT_TRUE(decoded.isOk()) << "'" << value << "': " << (decoded.isOk() ? "" : decoded.error());
            ++written;
        }
    }
    EXPECT_GT(written, 0);  // without a schema, unknown names are no error
}

}  // namespace
