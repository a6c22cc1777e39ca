// The graph methods of `stvcc --server` spoken to as a process: every program of the corpus, the
// shipped example and the container fixtures go to each graph and back to text that validates and
// prints as the same program; the answers of failing sources, of refused documents and of bad
// parameters; documents built to break the readers; and a table of the conversions' edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tests/e2e/stvcc/ServerFixture.h"
#include "tests/stvcc/server/Base64Text.h"

namespace stvcc::e2e {
namespace {

using server::testing::encodeBase64;

const fs::path REPOSITORY = fs::path(STV_SOURCE_DIR);
const std::string KEY_HEX = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

// "severity code" of each diagnostic of a result.
std::vector<std::string> codes(const Json& result) {
    std::vector<std::string> found;
    for (const Json& diagnostic : result["diagnostics"]) {
        found.push_back(diagnostic["severity"].get<std::string>() + " " + diagnostic["code"].get<std::string>());
    }
    return found;
}

bool hasError(const Json& result) {
    for (const Json& diagnostic : result["diagnostics"]) {
        if (diagnostic["severity"] == "error") return true;
    }
    return false;
}

class StvccServerGraphs : public StvccServer {
protected:
    // One server answers every line in order; the results, or the whole answer for an error.
    std::vector<Json> results(const std::vector<std::string>& lines, const std::vector<std::string>& args = {}) {
        auto server = start(args);
        std::string input;
        for (const std::string& line : lines) {
            input += line + "\n";
        }
        EXPECT_TRUE(server->send(input));
        std::vector<Json> found;
        for (const std::string& answer : server->finish()) {
            const Json parsed = Json::parse(answer);
            found.push_back(parsed.contains("result") ? parsed["result"] : parsed);
        }
        EXPECT_EQ(found.size(), lines.size());
        EXPECT_EQ(server->status(), 0);
        found.resize(lines.size());
        return found;
    }
};

// A source that every parse method takes.
struct Source {
    std::string file;    // below the repository
    std::string format;  // "twc" or "tws"
    bool compiles;       // the command line compiles it (without scripts' natives or a catalogue)
};

// Every program of the corpus, the shipped example and every container fixture.
std::vector<Source> roundTripSources() {
    // These need the script natives file or the local-constant catalogue on the command line.
    const std::set<std::string> needSettings = {"blocks.twc",   "config.twc",        "declared-names.twc", "filters.twc",
                                                "scripted.tws", "scripted.qbjs.tws", "scripted.enc.tws"};
    std::vector<Source> sources = {{"examples/tracker.twc", "twc", true}};
    const auto add = [&](const char* folder, const char* extension, const char* format) {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(REPOSITORY / folder)) {
            if (entry.path().extension() == extension) files.push_back(entry.path().filename().string());
        }
        std::sort(files.begin(), files.end());
        for (const std::string& file : files) {
            sources.push_back({std::string(folder) + "/" + file, format, !needSettings.contains(file)});
        }
    };
    add("tests/stvcc/corpus", ".twc", "twc");
    add("tests/stvcc/container/TwsFixtures", ".tws", "tws");
    return sources;
}

// Program text without the editor's placement lines, which the graphs make anew.
std::string withoutPlacement(const std::string& text) {
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line.find_first_not_of(' ') == std::string::npos || line.compare(line.find_first_not_of(' '), 4, "@ui(") != 0) {
            kept += line + "\n";
        }
    }
    return kept;
}

class StvccServerRoundTrip : public StvccServerGraphs, public ::testing::WithParamInterface<Source> {};

// The source goes to the structured and the flat editor graph and to the flow graph; each graph
// prints as text that validates, the three texts are one program (placement aside), the same as
// the source's own formatted text, and the command line compiles it to the source's image.
TEST_P(StvccServerRoundTrip, EachGraphComesBackAsTheSameProgram) {
    const Source& source = GetParam();
    const std::string bytes = slurp(REPOSITORY / source.file);
    const std::string text = source.format == "tws" ? encodeBase64(bytes) : bytes;
    const std::vector<Json> parsed = results(
        {
            request(1, "parseToEditorGraph", {{"source", text}, {"format", source.format}}),
            request(2, "parseToEditorGraph", {{"source", text}, {"format", source.format}, {"mode", "flat"}}),
            request(3, "parseToFlowGraph", {{"source", text}, {"format", source.format}}),
        },
        {"--script-key-hex", KEY_HEX});
    for (const Json& graph : parsed) {
        EXPECT_EQ(codes(graph), std::vector<std::string>{});
        EXPECT_EQ(graph["editable"], true);
        ASSERT_TRUE(graph.contains("graph"));
    }
    EXPECT_EQ(parsed[0]["graphKind"], "structured");
    EXPECT_EQ(parsed[1]["graphKind"], "flat");
    EXPECT_EQ(parsed[2]["graphKind"], "structured");

    std::vector<std::string> lines = {
        request(1, "printFromEditorGraph", {{"graph", parsed[0]["graph"]}}),
        request(2, "printFromEditorGraph", {{"graph", parsed[1]["graph"]}, {"format", "twc"}}),
        request(3, "printFromFlowGraph", {{"flowGraph", parsed[2]["graph"]}}),
        request(4, "checkStructure", {{"flowGraph", parsed[2]["graph"]}}),
    };
    if (source.format == "twc") {
        lines.push_back(request(5, "formatTwc", {{"source", text}}));
    }
    const std::vector<Json> printed = results(lines);
    lines.clear();
    std::vector<std::string> texts;
    for (std::size_t method = 0; method < 3; ++method) {
        const Json& print = printed[method];
        EXPECT_EQ(codes(print), std::vector<std::string>{});
        ASSERT_EQ(print["ok"], true) << print.dump();
        EXPECT_EQ(print["fallback"], Json::array());
        EXPECT_EQ(print["fullyStructured"], true);
        texts.push_back(print["twc"]);
        lines.push_back(request(1, "validateTwc", {{"source", texts.back()}}));
    }
    EXPECT_EQ(printed[3], Json::parse(R"({"diagnostics":[],"fallback":[],"fullyStructured":true,"violations":[]})"));
    const std::string program = withoutPlacement(texts[0]);
    EXPECT_EQ(withoutPlacement(texts[1]), program);
    EXPECT_EQ(withoutPlacement(texts[2]), program);
    if (source.format == "twc") {
        EXPECT_EQ(withoutPlacement(printed[4]["twc"]), program);
    }
    for (const Json& validated : results(lines)) {
        EXPECT_EQ(validated, Json::parse(R"({"diagnostics":[]})"));
    }

    if (source.compiles) {
        // The flow graph changes the program's form the most: its text must make the image.
        const fs::path original = m_work / fs::path(source.file).filename();
        fs::copy_file(REPOSITORY / source.file, original, fs::copy_options::overwrite_existing);
        std::ofstream(m_work / "printed.twc", std::ios::binary) << texts[2];
        for (const fs::path& input : {original, m_work / "printed.twc"}) {
            const Outcome compiled =
                runProcess(EXECUTABLE, {"--script-key-hex", KEY_HEX, input.string()}, m_work, m_root / "capture");
            ASSERT_EQ(compiled.status, 0) << input << ": " << compiled.err;
        }
        const std::string image = slurp(fs::path(original).replace_extension(".bin"));
        EXPECT_FALSE(image.empty());
        EXPECT_EQ(slurp(m_work / "printed.bin"), image);
    }
}

INSTANTIATE_TEST_SUITE_P(CorpusExampleAndContainers, StvccServerRoundTrip, ::testing::ValuesIn(roundTripSources()),
                         [](const ::testing::TestParamInfo<Source>& info) {
                             std::string name = fs::path(info.param.file).filename().string();
                             for (char& c : name) {
                                 if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
                             }
                             return name;
                         });

TEST_F(StvccServerGraphs, ParseMethodsAnswerTheKindAskedForAndTheirSourcesFailures) {
    const std::string warningOnly = "program \"p\"\nint a = 0\nchain c {\n  a = 3\n}\n";
    fs::create_directory(m_work / "scripts");
    std::ofstream(m_work / "scripts" / "lib.p") << "main() {}\n";
    const std::string imports = "program \"i\"\nimport \"lib.p\"\nchain c on device_start {\n  delay(1s)\n}\n";
    const std::vector<Json> answers = results({
        request(1, "parseToEditorGraph", {{"source", "program \"x\" {"}, {"mode", "flat"}}),
        request(2, "parseToEditorGraph", {{"source", warningOnly}, {"mode", "readonly"}}),
        request(3, "parseToFlowGraph", {{"source", program("faulty.twc")}}),
        request(4, "parseToEditorGraph", {{"source", warningOnly}, {"mode", "flat"}}),
        request(5, "parseToFlowGraph", {{"source", warningOnly}}),
        // Containers read no folder; program text reads its imports from the folders given.
        request(6, "parseToEditorGraph", {{"source", encodeBase64(slurp(REPOSITORY /
                                                                        "tests/stvcc/container/TwsFixtures/demo.tws"))},
                                          {"format", "tws"}, {"include_paths", Json::array({"nowhere"})}}),
        request(7, "parseToFlowGraph", {{"source", imports}, {"include_paths", "scripts"}}),
        request(8, "parseToFlowGraph", {{"source", imports}, {"include_paths", nullptr}}),
        request(9, "parseToFlowGraph", {{"source", "", }, {"format", "tws"}}),
    });
    EXPECT_EQ(answers[0]["graphKind"], "flat");
    EXPECT_EQ(answers[0]["editable"], false);
    EXPECT_FALSE(answers[0].contains("graph"));
    EXPECT_TRUE(hasError(answers[0]));

    // Any mode other than "flat" builds the structured graph; warnings come first.
    EXPECT_EQ(answers[1]["graphKind"], "structured");
    EXPECT_EQ(answers[1]["editable"], true);
    EXPECT_EQ(codes(answers[1]).front(), "warning E102");
    EXPECT_EQ(answers[1]["graph"]["version"], 1);

    EXPECT_EQ(answers[2]["graphKind"], "structured");
    EXPECT_EQ(answers[2]["editable"], false);
    EXPECT_FALSE(answers[2].contains("graph"));
    EXPECT_EQ(codes(answers[2]), (std::vector<std::string>{"error E108", "error E101", "error E104", "error E104"}));

    EXPECT_EQ(codes(answers[3]).front(), "warning E102");
    EXPECT_EQ(answers[3]["graphKind"], "flat");
    EXPECT_EQ(codes(answers[4]).front(), "warning E102");
    EXPECT_EQ(answers[4]["editable"], true);
    EXPECT_TRUE(answers[4]["graph"].contains("nodes"));

    EXPECT_EQ(answers[5]["editable"], true) << answers[5].dump();
    EXPECT_EQ(answers[6]["graph"]["meta"]["scripts"]["lib"]["code"], "main() {}\n");
    EXPECT_EQ(answers[7]["graph"]["meta"]["scripts"]["lib"], "lib.p");
    EXPECT_EQ(answers[8]["diagnostics"][0]["message"], "Invalid TWS base64 payload");
    EXPECT_EQ(answers[8]["graphKind"], "structured");
}

// What the structure check finds, and how the print methods answer documents their readers
// refuse or take.
TEST_F(StvccServerGraphs, TheStructureCheckNamesWhatStandsInTheWay) {
    const std::vector<Json> graphs = results({
        request(1, "parseToFlowGraph", {{"source", program("irreducible.twc")}}),
        request(2, "parseToFlowGraph", {{"source", program("fleet.twc")}}),
    });
    const Json& irreducible = graphs[0]["graph"];
    Json twoDuplicates = graphs[1]["graph"];
    twoDuplicates["nodes"][2]["id"] = twoDuplicates["nodes"][1]["id"];
    twoDuplicates["nodes"][4]["id"] = twoDuplicates["nodes"][3]["id"];
    // A second "next" edge out of a plain step: the chain cannot be printed at all.
    Json twoWays = graphs[1]["graph"];
    twoWays["edges"].push_back({{"source", twoWays["nodes"][1]["id"]}, {"target", twoWays["nodes"][1]["id"]}});

    const std::vector<Json> answers = results({
        request(1, "checkStructure", {{"flowGraph", irreducible}}),
        request(2, "checkStructure", {{"flowGraph", twoDuplicates}}),
        request(3, "checkStructure", {{"flowGraph", twoWays}}),
        request(4, "printFromFlowGraph", {{"flowGraph", irreducible}}),
        request(5, "printFromFlowGraph", {{"flowGraph", twoDuplicates}}),
        request(6, "printFromEditorGraph", {{"graph", Json::object()}}),
    });
    const Json& goto_ = answers[0];
    EXPECT_EQ(goto_["fullyStructured"], false);
    EXPECT_EQ(goto_["violations"], Json::parse(R"([{"message":"Control flow requires explicit goto lowering",)"
                                               R"("type":"unstructured_control_flow"}])"));
    ASSERT_EQ(goto_["fallback"].size(), 1u);
    EXPECT_EQ(goto_["fallback"][0]["chain"], "resend");
    EXPECT_EQ(goto_["fallback"][0]["reason"], "irreducible");

    // One violation per error of the reader, with its message.
    const Json& duplicates = answers[1];
    EXPECT_EQ(duplicates["fullyStructured"], false);
    EXPECT_EQ(codes(duplicates), (std::vector<std::string>{"error E510", "error E510"}));
    ASSERT_EQ(duplicates["violations"].size(), 2u);
    for (std::size_t index = 0; index < 2; ++index) {
        EXPECT_EQ(duplicates["violations"][index],
                  Json({{"message", duplicates["diagnostics"][index]["message"]}, {"type", "parse_error"}}));
    }
    EXPECT_EQ(answers[2]["violations"], Json::parse(R"([{"message":"TWC generation failed","type":"print_error"}])"));
    EXPECT_EQ(answers[2]["fullyStructured"], false);
    EXPECT_TRUE(hasError(answers[2]));

    // The goto form prints; only its structure is judged.
    EXPECT_EQ(answers[3]["ok"], true);
    EXPECT_EQ(answers[3]["fullyStructured"], false);
    EXPECT_EQ(answers[3]["fallback"], goto_["fallback"]);
    EXPECT_NE(answers[3]["twc"].get<std::string>().find("goto"), std::string::npos);
    EXPECT_EQ(answers[4]["ok"], false);
    EXPECT_FALSE(answers[4].contains("twc"));
    EXPECT_EQ(answers[4]["diagnostics"], duplicates["diagnostics"]);
    // An empty object is no editor graph: the reader refuses it for its version.
    EXPECT_EQ(codes(answers[5]), std::vector<std::string>{"error E507"});
    EXPECT_EQ(answers[5]["ok"], false);
}

// Wrong types, nesting past any program, duplicate ids, cycles and sheer size: each document gets
// an answer with diagnostics (or its program) and the server serves on.
TEST_F(StvccServerGraphs, DocumentsBuiltToBreakTheReadersAreAnswered) {
    const std::string program = "program \"p\"\nint a = 0\nchain c on device_start {\n  a = 3\n}\n";
    const Json flow = results({request(1, "parseToFlowGraph", {{"source", program}})})[0]["graph"];
    // Nested as deep as the readers take: both are read and refused for their shape. One level more
    // (id 9) is refused while the line is read, before any document is built.
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const std::string deepRequest = R"({"jsonrpc":"2.0","id":1,"method":"checkStructure","params":{"flowGraph":)" +
                                    nested(1000) + "}}";
    const std::string deepEditor =
        R"({"jsonrpc":"2.0","id":2,"method":"printFromEditorGraph","params":{"graph":{"version":1,"program":)" +
        nested(999) + "}}}";

    // The only step leads back to itself: a loop without a condition.
    Json cycle = flow;
    cycle["edges"].push_back({{"source", flow["nodes"][1]["id"]}, {"target", flow["nodes"][1]["id"]}});
    Json wrongTypes = flow;
    wrongTypes["edges"][0]["target"] = 5;
    // A chain of five hundred steps, one of them holding a string of one mebibyte.
    Json huge = flow;
    const Json step = flow["nodes"][1];
    huge["nodes"] = Json::array({flow["nodes"][0]});
    huge["edges"] = Json::array();
    std::string previous = flow["nodes"][0]["id"];
    for (int index = 0; index < 500; ++index) {
        Json node = step;
        node["id"] = "n" + std::to_string(index);
        node["data"]["blockValue"]["value"] = index;
        huge["nodes"].push_back(node);
        huge["edges"].push_back({{"source", previous}, {"target", node["id"]}});
        previous = node["id"];
    }
    huge["nodes"][1]["data"]["blockName"] = "diag";
    huge["nodes"][1]["data"]["blockValue"] = {{"message", std::string(1 << 20, 'x')}};
    Json nestedList = flow;
    nestedList["nodes"][1]["data"]["blockValue"]["value"] = Json::parse("[[1]]");

    const std::vector<Json> answers = results({
        deepRequest,
        deepEditor,
        request(3, "printFromFlowGraph", {{"flowGraph", cycle}}),
        request(4, "checkStructure", {{"flowGraph", wrongTypes}}),
        request(5, "printFromFlowGraph", {{"flowGraph", 5}}),
        request(6, "printFromEditorGraph", {{"graph", {{"version", 1}, {"program", {{"pages", "x"}}}}}}),
        request(7, "checkStructure", {{"flowGraph", huge}}),
        request(8, "initialize"),
        R"({"jsonrpc":"2.0","id":9,"method":"checkStructure","params":{"flowGraph":)" + nested(1001) + "}}",
        request(10, "printFromFlowGraph", {{"flowGraph", nestedList}}),
    });
    EXPECT_EQ(answers[0]["violations"], Json::parse(R"([{"message":"Invalid FlowGraph JSON: (root): must be an )"
                                                    R"(object","type":"parse_error"}])"));
    EXPECT_EQ(answers[1]["diagnostics"][0]["message"], "Invalid EditorGraph JSON: program: must be an object");
    EXPECT_EQ(answers[1]["ok"], false);
    EXPECT_EQ(answers[2]["ok"], true);
    EXPECT_NE(answers[2]["twc"].get<std::string>().find("while true"), std::string::npos) << answers[2]["twc"];
    EXPECT_EQ(answers[3]["violations"][0]["message"], "Invalid FlowGraph JSON: edges[0].target: must be a string");
    EXPECT_EQ(answers[4]["diagnostics"][0]["message"], "Invalid FlowGraph JSON: (root): must be an object");
    EXPECT_EQ(codes(answers[5]), std::vector<std::string>{"error E511"});
    EXPECT_EQ(answers[6], Json::parse(R"({"diagnostics":[],"fallback":[],"fullyStructured":true,"violations":[]})"));
    EXPECT_EQ(answers[7]["protocolVersion"], "1.2.0");
    EXPECT_EQ(answers[8], Json::parse(R"({"error":{"code":-32700,"message":"Parse error: nested deeper than 1002 )"
                                      R"(levels"},"id":-1,"jsonrpc":"2.0"})"));
    // A list inside a list parameter is refused where it stands, not read as an empty list.
    EXPECT_EQ(answers[9]["ok"], false);
    EXPECT_EQ(answers[9]["diagnostics"], Json::parse(R"([{"category":"Editor","code":"E511","message":"Invalid )"
                                                     R"(FlowGraph JSON: nodes[1].data.blockValue.value[0]: must be a )"
                                                     R"(string or a number","path":"nodes[1].data.blockValue.value[0]","severity":"error",)"
                                                     R"("spans":[]}])"));
}

// The loop analysis behind the structured editor graph traces on standard error from -vv on; the
// progress option -v alone keeps to the server's life-cycle lines.
TEST_F(StvccServerGraphs, TheLoopAnalysisTracesFromTwoVerbosityLevelsOn) {
    const std::string line =
        request(1, "parseToEditorGraph",
                {{"source", "program \"loops\"\nint n = 0\nchain c on device_start {\n  while (n < 3) {\n"
                            "    n = n + 1\n  }\n}\n"}});
    const std::string trace =
        "[CFG:LOOPS] === NaturalLoopAnalyzer: 3 nodes, 3 edges ===\n"
        "[CFG:LOOPS] back-edge: node_0_0_0_then_1 \u2192 node_0_0_0 (Next) [node_0_0_0 dominates node_0_0_0_then_1]\n"
        "[CFG:LOOPS] --- 1 valid loop candidate(s) ---\n"
        "[CFG:LOOPS]   classifyLoopKind(header=node_0_0_0, latches=1, body=3)\n"
        "[CFG:LOOPS]   \u2192 While (then-only, implicit false terminal)\n"
        "[CFG:LOOPS] loop: header=node_0_0_0 kind=While latches={node_0_0_0_then_1} "
        "body={node_0_0_0,node_0_0_0_then_0,node_0_0_0_then_1}\n";
    const struct {
        std::vector<std::string> args;
        std::string traced;
    } cases[] = {{{}, ""}, {{"-v"}, ""}, {{"--verbose"}, ""}, {{"-vv"}, trace}, {{"-vvv"}, trace}};
    for (const auto& row : cases) {
        auto server = start(row.args);
        ASSERT_TRUE(server->send(line + "\n"));
        const std::vector<std::string> answers = server->finish();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(Json::parse(answers[0])["result"]["graphKind"], "structured");
        EXPECT_EQ(server->status(), 0);
        EXPECT_EQ(server->err(), STARTED + SCHEMA_LOADED + row.traced + STOPPED) << ::testing::PrintToString(row.args);
    }
}

TEST_F(StvccServerGraphs, ParameterFaultsAreJsonRpcErrors) {
    const auto error = [](int id, int code, const std::string& message) {
        return Json{{"error", {{"code", code}, {"message", message}}}, {"id", id}, {"jsonrpc", "2.0"}};
    };
    const std::vector<Json> answers = results({
        request(1, "parseToFlowGraph", {{"format", "TWC"}}),
        request(2, "printFromFlowGraph", {{"format", "tws"}}),
        request(3, "printFromEditorGraph", {{"format", 3}}),
        request(4, "parseToEditorGraph", {{"mode", 1}}),
        request(5, "parseToEditorGraph", {{"include_paths", Json::array({"a", nullptr})}}),
        request(6, "parseToFlowGraph", {{"include_paths", Json::object()}}),
        request(7, "checkStructure", Json::array()),
        request(8, "checkStructure", {{"source", 1}}),
        request(9, "printFromFlowGraph", {{"format", "twc"}}),
        request(10, "checkStructure"),
        request(11, "printFromEditorGraph", Json::object()),
    });
    EXPECT_EQ(answers[0], error(1, -32602, "Unsupported format: TWC"));
    EXPECT_EQ(answers[1], error(2, -32602, "Unsupported format: tws"));
    EXPECT_EQ(answers[2], error(3, -32602, "format must be a string"));
    EXPECT_EQ(answers[3], error(4, -32602, "mode must be a string"));
    EXPECT_EQ(answers[4], error(5, -32602, "include_paths must be a string or an array of strings"));
    EXPECT_EQ(answers[5], error(6, -32602, "include_paths must be a string or an array of strings"));
    EXPECT_EQ(answers[6], error(7, -32602, "params must be an object"));
    EXPECT_EQ(answers[7], error(8, -32602, "source must be a string"));
    // A graph method without its document: a missing parameter, not an empty program.
    EXPECT_EQ(answers[8], error(9, -32602, "missing flowGraph"));
    EXPECT_EQ(answers[9], error(10, -32602, "missing flowGraph"));
    EXPECT_EQ(answers[10], error(11, -32602, "missing graph"));
}

// Cases the conversions keep, one small program or document each. A program text goes to
// "formatTwc" and to the structured and the flat editor graph and the flow graph, each printed
// back; a document goes to its print method. Every print either is refused with an error that
// says why, or is the text that "formatTwc" makes of it, holds the expected values and compiles
// to the image of the program it stands for, byte for byte.
struct ConversionCase {
    std::string behaviour;
    std::string method;  // empty for a program text, else the print method the document goes to
    std::string input;
    std::string imageOf;               // the program the prints compile as; empty when none compiles
    std::vector<std::string> printed;  // what each printed text holds
    std::string refusal;               // the code and a part of the error refusing the print; empty when it prints
    std::vector<std::string> warned;   // "severity code" of what the structured editor graph of a text reports
};

std::string programOf(const std::string& chainBody, const std::string& declarations = "int a = 0\n") {
    return "program \"p\"\n" + declarations + "chain c on device_start {\n" + chainBody + "}\n";
}

// An editor-graph document with one chain of the given steps, over `int a`.
std::string editorDocument(const std::string& steps, const std::string& trigger = R"({"event":"device_start"})") {
    return R"({"version":1,"program":{"name":"p","meta":{"vars":[{"name":"a","type":"int"}]},"pages":[{"name":"",)"
           R"("chains":[{"name":"c","trigger":)" +
           trigger + R"(,"steps":)" + steps + "}]}]}}";
}

// A flow-graph document with one chain: its trigger node and, when `stepData` is given, one step after it.
std::string flowDocument(const std::string& triggerParams, const std::string& stepData = "") {
    Json document = Json::parse(R"({"edges":[],"meta":{"name":"p","vars":{"a":{"type":"int"}},)"
                                R"("pages":[{"name":"","chains":[{"name":"c","triggerEvent":"device_start"}]}]}})");
    Json trigger{{"blockName", "trigger"}, {"chainName", "c"}, {"event", "device_start"}, {"pageIndex", 0}};
    if (!triggerParams.empty()) trigger["params"] = Json::parse(triggerParams);
    document["nodes"] = Json::array({{{"data", trigger}, {"id", "t"}, {"type", "triggerNode"}}});
    if (!stepData.empty()) {
        Json data = Json::parse(stepData);
        data["chainName"] = "c";
        data["pageIndex"] = 0;
        document["nodes"].push_back({{"data", data}, {"id", "s"}, {"type", "stepNode"}});
        document["edges"].push_back({{"source", "t"}, {"target", "s"}});
    }
    return document.dump();
}

// A program text that every conversion brings back to its own image, printed with `printed`.
ConversionCase textCase(std::string behaviour, const std::string& text, std::vector<std::string> printed = {},
                        std::vector<std::string> warned = {}) {
    return {std::move(behaviour), "", text, text, std::move(printed), "", std::move(warned)};
}

// The deepest chain body: ifs nested as far as statements may nest.
std::string deepestChainBody() {
    std::string body;
    for (int level = 1; level < 200; ++level) body += "if a > " + std::to_string(level) + " {\n";
    body += "a = 1\n";
    for (int level = 1; level < 200; ++level) body += "}\n";
    return body;
}

const std::string FLOATS = "int a = 0\nint i = 2.0\nfloat f = 1.0\nfloat g = -0.0\nconst k = 1234567.0\n";

std::vector<ConversionCase> conversionCases() {
    return {
        textCase("a labelled jump that opens a branch keeps its node in the flow graph", programOf(R"(
    if a > 1 {
        hop: goto land
    }
    a = 2
    goto hop
land:
    a = 3
)")),
        textCase("steps after the jump that opens a branch are reached through their labels", programOf(R"(
    if a > 1 {
        goto land
        mid: a = 5
        back: goto land
    }
    a = 2
    if a > 0 {
        goto mid
    }
    goto back
land:
    a = 3
)")),
        textCase("every jump program text can write survives the flat export", programOf(R"(
    if a > 1 {
        goto tail
    }
    if a > 0 {
        a = 5
        goto mid
    } else {
        goto hop
    }
mid:
    a = 3
hop:
    goto tail
tail:
    a = 4
    if a < 9 {
        goto hop
    }
)")),
        textCase("a return followed by a jump of its own", programOf(R"(
    if a > 1 {
        return
        goto done
    }
    a = 2
done:
    a = 3
)")),
        textCase("jumps to two labels of one step meet at a nop node of the flow graph", programOf(R"(
    if a > 1 {
        goto first
    }
    if a > 2 {
        goto second
    }
    a = 2
first:
second:
    a = 3
    if a < 5 {
        goto first
    }
)")),
        textCase("a nested endless loop left and continued from inside prints the same text again", programOf(R"(
outer:
    while true {
        a += 1
        while true {
            a += 2
            if a > 5 {
                break outer
            }
            if a > 3 {
                continue outer
            }
        }
    }
)")),
        textCase("a labelled jump to the next label prints the same text again", programOf(R"(
    a = 1
hop:
    goto land
land:
    a += 1
    if a < 5 {
        goto hop
    }
)")),
        // A branch of label steps alone still leads to where the flow joins, in every graph.
        textCase("a then branch of only nop", programOf("    if a == 1 {\n        nop\n    }\n    a = 5\n")),
        textCase("an else branch of only nop",
                 programOf("    if a == 1 {\n        a = 2\n    } else {\n        nop\n    }\n    a = 5\n")),
        textCase("a wait_until body of only nop", programOf("    wait_until a >= 5, 10s {\n        nop\n    }\n    a = 5\n")),
        textCase("a nested branch of only nop",
                 programOf("    if a > 0 {\n        if a == 1 {\n            nop\n        }\n        a = 3\n    }\n    a = 5\n")),
        textCase("both branches of only nop",
                 programOf("    if a == 1 {\n        nop\n    } else {\n        nop\n        nop\n    }\n    a = 5\n")),
        textCase("a branch of only labels, one of them jumped to", programOf(R"(
    if a == 1 {
        nop
        mark:
        nop
    }
    a = 5
    if a < 3 {
        goto mark
    }
)")),
        textCase("statements nested as deep as a program may nest them", programOf(deepestChainBody())),
        // Values at the edges of their kinds come back with kind, value and image.
        textCase("integral floats, signed zeros and floats at the edges of single precision keep their kind",
                 programOf(R"(
    f = 1234567.0
    g = 16777217.0
    f = -0.0
    g = 0.0
    f = 3.4e38
    g = 1e-45
    f = 2147483648.0
    f = k
    a = i
    f += 2.0
    if f > 1234567.0 {
        a = 1
    }
    wait_until g < 7.0, 1s {
    }
)",
                           FLOATS),
                 {"f = 1234567.0\n", "g = 16777216.0\n", "f = -0.0\n", "g = 0.0\n", "f = 3.4e+38\n", "g = 1.4013e-45\n",
                  "f = 2.1474836e+09\n", "f += 2.0\n", "if f > 1234567.0 {", "wait_until g < 7.0, 1s {",
                  "const k = 1234567.0\n", "float g = -0.0\n", "int i = 2.0\n"}),
        textCase("integers at the edges of 32 bits", programOf("    a = 2147483647\n    a = -2147483648\n    a = 0\n"),
                 {"a = 2147483647\n", "a = -2147483648\n"}),
        textCase("an integral float in a field of integers and references", programOf("    setled(1.0, 2, 3, 4, 5, 6, 7)\n"),
                 {"setled(1.0, 2, 3, 4, 5, 6, 7)\n"}),
        textCase("a logical operator into its own left side has no compound form",
                 programOf("    a = a && b\n    b = b || 1\n", "int a = 0\nint b = 0\n"), {"a = a && b\n", "b = b || 1\n"}),
        textCase("a chain of nothing but a nop keeps it", programOf("    nop\n"), {"    nop\n}"}),
        textCase("a chain of nothing but routing steps keeps one nop", programOf("    goto l\nl:\n    nop\n"),
                 {"    nop\n}"}),
        // The lexer takes any byte in a literal but a line break; the printer writes these as they are.
        textCase("raw control bytes inside string literals",
                 programOf("    diag(\"\x01\x1a\x1b\x1f\x7f|\x0e\x08\")\n    diag(\"a\\\"\x02\x1c\")\n"),
                 {"diag(\"\x01\x1a\x1b\x1f\x7f|\x0e\x08\")", "diag(\"a\\\"\x02\x1c\")"}),
        textCase("a chain named by the empty text",
                 "program \"p\"\nint a = 0\nchain \"\" on device_start {\n    a = 1\n}\n", {"chain \"\" on device_start {"}),
        textCase("a loop left for two targets warns in the editor's category", programOf(R"(
l:
    a += 1
    if a > 5 {
        goto x
    }
    if a > 7 {
        goto y
    }
    goto l
x:
    a = 1
y:
    a = 2
)"),
                 {}, {"warning E1101"}),
        {"a loop's continue and end labels reached from outside the loop", "printFromEditorGraph",
         editorDocument(R"([{"block":{"name":"if","value":{"left":"a","op":"GT","right":1}},
              "then":[{"block":{"name":"goto","value":{"target":"past"}}}],
              "else":[{"block":{"name":"goto","value":{"target":"check"}}}]},
             {"loop":{"kind":"do_while","continueLabel":"check","endLabel":"past",
              "condition":{"name":"if","value":{"left":"a","op":"LT","right":5}},
              "body":[{"block":{"name":"math","value":{"left":"a","op":"ADD","result":"a","right":1}}}]}},
             {"block":{"name":"set","value":{"result":"a","value":7}}}])"),
         programOf(R"(
    if a > 1 {
        goto past
    } else {
        goto check
    }
head:
    a += 1
check:
    if a < 5 {
        goto head
    }
past:
    a = 7
)"),
         {}, "", {}},
        // A list number names a reference; program text has no integer literal beyond 32 bits.
        {"the editor graph names an integral list number by its integer text at any size", "printFromEditorGraph",
         editorDocument(R"([{"block":{"name":"diag","value":{"args":["a",3000000000,2.5],"message":"v"}}}])"), "", {},
         "E720 integer literal '3000000000' is out of range", {}},
        {"the flow graph names a list number beyond 32 bits in fixed notation", "printFromFlowGraph",
         flowDocument("", R"({"blockName":"diag","blockValue":{"args":["a",3000000000,2.5],"message":"v"}})"), "",
         {"diag(\"v\", a, 3000000000.000000, 2.500000)"}, "", {}},
        // A list parameter holds names and numbers: anything else in it would be lost.
        {"a list inside a list is refused by the editor graph", "printFromEditorGraph",
         editorDocument(R"([{"block":{"name":"diag","value":{"args":["a",[1]],"message":"v"}}}])"), "", {},
         "E511 Invalid EditorGraph JSON: program.pages[0].chains[0].steps[0].block.value.args[1]: must be a string or a "
         "number",
         {}},
        {"a list inside a list is refused by the flow graph", "printFromFlowGraph",
         flowDocument("", R"({"blockName":"diag","blockValue":{"args":["a",[1]],"message":"v"}})"), "", {},
         "E511 Invalid FlowGraph JSON: nodes[1].data.blockValue.args[1]: must be a string or a number", {}},
        {"a boolean inside a list is refused by the editor graph", "printFromEditorGraph",
         editorDocument(R"([{"block":{"name":"diag","value":{"args":["a",true],"message":"v"}}}])"), "", {},
         "E511 Invalid EditorGraph JSON: program.pages[0].chains[0].steps[0].block.value.args[1]: must be a string or a "
         "number",
         {}},
        {"a boolean inside a list is refused by the flow graph", "printFromFlowGraph",
         flowDocument("", R"({"blockName":"diag","blockValue":{"args":[false,"a"],"message":"v"}})"), "", {},
         "E511 Invalid FlowGraph JSON: nodes[1].data.blockValue.args[0]: must be a string or a number", {}},
        {"null inside a list is refused by the editor graph", "printFromEditorGraph",
         editorDocument(R"([{"block":{"name":"diag","value":{"args":[null],"message":"v"}}}])"), "", {},
         "E511 Invalid EditorGraph JSON: program.pages[0].chains[0].steps[0].block.value.args[0]: must be a string or a "
         "number",
         {}},
        {"null inside a list is refused by the flow graph", "printFromFlowGraph",
         flowDocument("", R"({"blockName":"diag","blockValue":{"args":["a",2,null],"message":"v"}})"), "", {},
         "E511 Invalid FlowGraph JSON: nodes[1].data.blockValue.args[2]: must be a string or a number", {}},
        // A number no float32 holds is refused where it stands, in every place a graph holds a number.
        {"a float trigger parameter beyond float32 is refused by the editor graph", "printFromEditorGraph",
         editorDocument(R"([{"block":{"name":"delay","value":{"duration":5}}}])", R"({"event":"device_start","x":1e39})"),
         "", {}, "E511 Invalid EditorGraph JSON: program.pages[0].chains[0].trigger.x: must be a finite float32", {}},
        {"a float trigger parameter beyond float32 is refused by the flow graph", "printFromFlowGraph",
         flowDocument(R"({"x":1e39})"), "", {}, "E511 Invalid FlowGraph JSON: nodes[0].data.params.x: must be a finite float32",
         {}},
        {"a block value beyond float32 is refused by the editor graph", "printFromEditorGraph",
         editorDocument(R"([{"block":{"name":"set","value":{"result":"a","value":3.5e38}}}])"), "", {},
         "E511 Invalid EditorGraph JSON: program.pages[0].chains[0].steps[0].block.value.value: must be a finite float32",
         {}},
        {"a block value beyond float32 is refused by the flow graph", "printFromFlowGraph",
         flowDocument("", R"({"blockName":"set","blockValue":{"result":"a","value":-3.5e38}})"), "", {},
         "E511 Invalid FlowGraph JSON: nodes[1].data.blockValue.value: must be a finite float32", {}},
        {"a constant beyond float32 is refused by the editor graph", "printFromEditorGraph",
         R"({"version":1,"program":{"name":"p","meta":{"consts":[{"name":"k","type":"float","value":3.5e38}]}}})", "",
         {}, "E511 Invalid EditorGraph JSON: program.meta.consts[0].value: must be a finite float32", {}},
        {"a variable beyond float32 is refused by the flow graph", "printFromFlowGraph",
         R"({"edges":[],"nodes":[],"meta":{"name":"p","pages":[],"vars":{"f":{"type":"float","init":3.5e38}}}})", "", {},
         "E511 Invalid FlowGraph JSON: meta.vars.f.init: must be a finite float32", {}},
        // A document without its program is refused, not printed as an empty program.
        {"an empty flow graph", "printFromFlowGraph", "{}", "", {}, "E511 Invalid FlowGraph JSON: (root): 'meta' is required",
         {}},
        {"a flow graph of nodes and edges without its meta", "printFromFlowGraph", R"({"edges":[],"nodes":[]})", "", {},
         "E511 Invalid FlowGraph JSON: (root): 'meta' is required", {}},
        {"an empty editor graph", "printFromEditorGraph", "{}", "", {},
         "E507 Unsupported EditorGraph version: 0 (expected 1)", {}},
        {"an editor graph of its version alone", "printFromEditorGraph", R"({"version":1})", "", {},
         "E511 Invalid EditorGraph JSON: (root): 'program' is required", {}},
        {"the smallest flow graph of a program prints it", "printFromFlowGraph", R"({"meta":{"name":"p"}})",
         "program \"p\"\n", {"program \"p\"\n"}, "", {}},
    };
}

// Every edge of a flow document leaves and enters one of the document's own nodes.
void expectEdgesBetweenItsNodes(const Json& flow) {
    std::set<std::string> ids;
    for (const Json& node : flow["nodes"]) ids.insert(node["id"].get<std::string>());
    for (const Json& edge : flow["edges"]) {
        EXPECT_TRUE(ids.contains(edge["source"]) && ids.contains(edge["target"])) << "edge to no node: " << edge.dump();
    }
}

// Every diagnostic names one of the editor's five categories.
void expectNamedCategories(const Json& answer) {
    static const std::set<std::string> names = {"Syntax", "Validation", "Schema", "Pawn", "Editor"};
    for (const Json& diagnostic : answer.value("diagnostics", Json::array())) {
        EXPECT_TRUE(names.contains(diagnostic.value("category", ""))) << diagnostic.dump();
    }
}

std::string printRequest(const std::string& method, const Json& graph) {
    return request(1, method, {{method == "printFromFlowGraph" ? "flowGraph" : "graph", graph}});
}

TEST_F(StvccServerGraphs, ConversionsKeepTheirEdgeCases) {
    const std::vector<ConversionCase> cases = conversionCases();
    // Each stage goes to one server: the program texts to their three graphs, every graph and
    // document to its print method and every text to "formatTwc", every printed text to
    // "formatTwc" again.
    std::vector<std::string> parses;
    for (const ConversionCase& row : cases) {
        if (!row.method.empty()) continue;
        parses.push_back(request(1, "parseToEditorGraph", {{"source", row.input}}));
        parses.push_back(request(2, "parseToEditorGraph", {{"source", row.input}, {"mode", "flat"}}));
        parses.push_back(request(3, "parseToFlowGraph", {{"source", row.input}}));
    }
    const std::vector<Json> graphs = results(parses);
    std::vector<std::string> prints;
    std::vector<std::size_t> rowOfPrint;
    std::size_t parsed = 0;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const ConversionCase& row = cases[index];
        SCOPED_TRACE(row.behaviour);
        if (!row.method.empty()) {
            prints.push_back(printRequest(row.method, Json::parse(row.input)));
            rowOfPrint.push_back(index);
            continue;
        }
        for (const std::string method : {"printFromEditorGraph", "printFromEditorGraph", "printFromFlowGraph"}) {
            const Json& graph = graphs[parsed++];
            EXPECT_FALSE(hasError(graph)) << graph["diagnostics"].dump();
            expectNamedCategories(graph);
            if (method == "printFromFlowGraph") expectEdgesBetweenItsNodes(graph["graph"]);
            prints.push_back(printRequest(method, graph["graph"]));
            rowOfPrint.push_back(index);
        }
        EXPECT_EQ(codes(graphs[parsed - 3]), row.warned);
        prints.push_back(request(4, "formatTwc", {{"source", row.input}}));
        rowOfPrint.push_back(index);
    }

    const std::vector<Json> printed = results(prints);
    std::vector<std::string> formats;
    std::vector<std::size_t> printOfFormat;
    for (std::size_t index = 0; index < printed.size(); ++index) {
        const ConversionCase& row = cases[rowOfPrint[index]];
        SCOPED_TRACE(row.behaviour);
        const Json& answer = printed[index];
        expectNamedCategories(answer);
        if (!row.refusal.empty()) {
            EXPECT_EQ(answer["ok"], false);
            EXPECT_FALSE(answer.contains("twc"));
            std::vector<std::string> errors;
            for (const Json& diagnostic : answer["diagnostics"]) {
                if (diagnostic["severity"] != "error") continue;
                errors.push_back(diagnostic["code"].get<std::string>() + " " + diagnostic["message"].get<std::string>());
            }
            EXPECT_EQ(errors.size(), 1u) << answer.dump();
            const std::string error = errors.empty() ? std::string() : errors.front();
            const std::string code = row.refusal.substr(0, row.refusal.find(' ') + 1);
            EXPECT_EQ(error.rfind(code, 0), 0u) << error;
            EXPECT_NE(error.find(row.refusal.substr(code.size())), std::string::npos) << error;
            continue;
        }
        if (answer["ok"] != true || hasError(answer)) {
            ADD_FAILURE() << answer.dump();
            continue;
        }
        const std::string text = answer["twc"];
        for (const std::string& value : row.printed) EXPECT_NE(text.find(value), std::string::npos) << text;
        formats.push_back(request(1, "formatTwc", {{"source", text}}));
        printOfFormat.push_back(index);
    }

    const std::vector<Json> formatted = results(formats);
    // Each text is compiled once: the two editor graphs often print the same.
    std::map<std::string, std::string> compiledTexts;
    const auto imageOf = [&](const std::string& program, const std::string& name) {
        if (const auto known = compiledTexts.find(program); known != compiledTexts.end()) return known->second;
        std::ofstream(m_work / (name + ".twc"), std::ios::binary) << program;
        const Outcome compiled = runIn(EXECUTABLE, {(m_work / (name + ".twc")).string()});
        EXPECT_EQ(compiled.status, 0) << name << ": " << compiled.err;
        return compiledTexts[program] = slurp(m_work / (name + ".bin"));
    };
    std::map<std::size_t, std::string> expectedImages;
    for (std::size_t index = 0; index < formatted.size(); ++index) {
        const std::size_t print = printOfFormat[index];
        const std::size_t rowIndex = rowOfPrint[print];
        const ConversionCase& row = cases[rowIndex];
        SCOPED_TRACE(row.behaviour);
        const std::string text = printed[print]["twc"];
        EXPECT_EQ(formatted[index]["twc"], text);
        if (row.imageOf.empty()) continue;
        if (!expectedImages.contains(rowIndex)) {
            expectedImages[rowIndex] = imageOf(row.imageOf, "expected" + std::to_string(rowIndex));
            EXPECT_FALSE(expectedImages[rowIndex].empty());
        }
        EXPECT_EQ(imageOf(text, "printed" + std::to_string(print)), expectedImages[rowIndex]) << text;
    }
}

}  // namespace
}  // namespace stvcc::e2e
