// Tests of parameters, hints and declarations written as document text, byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "stvcc/adapters/editor/EditorGraphConverter.h"
#include "stvcc/adapters/editor/EditorValueText.h"
#include "tests/stvcc/adapters/editor/FlowGraphTestSupport.h"

namespace stvcc::adapters::editor {
namespace {

using namespace testing;

// Runs one writing function and returns its text. The writer refuses text that is not UTF-8, and
// the exception becomes an "error: " string, so a row that expects a refusal is compared in the
// same way as one that expects a document.
std::string written(const std::function<void(json::JsonWriter&)>& write) {
    try {
        json::JsonWriter out(0, json::JsonWriter::InvalidUtf8::Refuse);
        write(out);
        return out.take();
    } catch (const json::NotUtf8Error& error) {
        return std::string("error: ") + error.what();
    }
}

// Parameter objects with their quoting marks in key order, and the hints less those of the
// constants written as literals.
TEST(EditorValueText, ParametersAndHintsAsTheDocumentsHoldThem) {
    struct Row {
        const char* name;
        ast::ParamMap params;
        const char* withMarks;
        const char* values;
        const char* hints;
    };
    // The rows keep pointers into this string, so it has to outlive them. The byte 0xC3 opens a
    // two-byte UTF-8 sequence, and in the last row the text ends before the second byte.
    const std::string notUtf8 = "error: [json.exception.type_error.316] incomplete UTF-8 string; last byte: 0xC3";
    // Three outputs are expected per row: parameters with marks, bare parameters, and hints. Marks
    // take their place in key order, so "x-format:text" falls between "text" and "zone". Where a
    // parameter has the very name of a mark, the mark wins with marks on, and the parameter's own
    // value 2 is kept with them off. A list of references yields no hint.
    const std::vector<Row> rows = {
        {"none", {}, "{}", "{}", "{}"},
        {"values",
         {{"delay", 0.1f}, {"count", std::int32_t{3}}, {"list", std::vector<ast::Ref>{global("a")}}},
         R"({"count":3,"delay":0.10000000149011612,"list":["a"]})",
         R"({"count":3,"delay":0.10000000149011612,"list":["a"]})",
         "{}"},
        {"quoted texts among the others",
         {{"message", std::string("hi")}, {"text", std::string("t")}, {"zone", std::int32_t{1}}, {"a", std::string("x")}},
         R"({"a":"x","message":"hi","text":"t","x-format:message":{"quoted":true},"x-format:text":{"quoted":true},)"
         R"("zone":1})",
         R"({"a":"x","message":"hi","text":"t","zone":1})",
         "{}"},
        {"a quoted name that is no text",
         {{"text", constant("LIMIT")}},
         R"({"text":"LIMIT"})",
         R"({"text":"LIMIT"})",
         R"({"referenceHints":{"text":{"kind":1,"name":"LIMIT"}}})"},
        {"a parameter named like a mark",
         {{"text", std::string("t")}, {"x-format:text", std::int32_t{2}}},
         R"({"text":"t","x-format:text":{"quoted":true}})",
         R"({"text":"t","x-format:text":2})",
         "{}"},
        {"references kept and inlined",
         {{"limit", constant("INLINED")}, {"other", constant("KEPT")}, {"var", global("INLINED")}},
         R"({"limit":"INLINED","other":"KEPT","var":"INLINED"})",
         R"({"limit":"INLINED","other":"KEPT","var":"INLINED"})",
         R"({"referenceHints":{"other":{"kind":1,"name":"KEPT"},"var":{"kind":0,"name":"INLINED"}}})"},
        {"only inlined", {{"limit", constant("INLINED")}}, R"({"limit":"INLINED"})", R"({"limit":"INLINED"})", "{}"},
        {"not UTF-8", {{"text", std::string("cut \xc3")}}, notUtf8.c_str(), notUtf8.c_str(), "{}"},
    };
    // The set names constants only. A global variable that is also called "INLINED" keeps its hint
    // of kind 0, while the constant of that name loses its own. When no hint is left, the
    // "referenceHints" member is not written at all.
    const std::set<std::string> inlined{"INLINED"};
    for (const Row& row : rows) {
        EXPECT_EQ(written([&](json::JsonWriter& out) { writeParams(out, row.params); }), row.withMarks) << row.name;
        EXPECT_EQ(written([&](json::JsonWriter& out) { writeParamValues(out, row.params); }), row.values) << row.name;
        // The hints are written as a member of an object that is already open, so the test has to
        // open and close one around the call.
        EXPECT_EQ(written([&](json::JsonWriter& out) {
                      out.beginObject();
                      writeKeptReferenceHints(out, row.params, inlined);
                      out.endObject();
                  }),
                  row.hints)
            << row.name;
    }
}

// Declarations whose texts and numbers try the writer: escapes, characters past ASCII, the
// extremes of each number type, names out of byte order and one repeated.
ast::Program edgeDeclarations() {
    ast::Program program;
    program.name = "edges \"q\" \\ \x01 \x7f";
    program.version = std::numeric_limits<std::int32_t>::min();
    const float big = std::numeric_limits<float>::max();
    // The smallest float above zero. As a variable's value it is widened to double and written
    // 1.401298464324817e-45, while as a configuration step it is written 1.4013e-45.
    const float tiny = std::numeric_limits<float>::denorm_min();
    const std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    const std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    // Appends in call order, which matters: the list form keeps this order and the keyed form
    // records it as "declarationOrder".
    const auto declareVar = [&program](std::string name, ast::VarType type, ast::Value init,
                                       std::optional<std::string> sourceName = std::nullopt) {
        program.vars.push_back({std::move(name), type, std::move(init), std::move(sourceName), std::nullopt});
    };
    // Negative zero must keep its sign and be written as -0.0. This is also the first of two
    // variables named "zeta".
    declareVar("zeta", ast::VarType::Float, -0.0f);
    declareVar("alpha", ast::VarType::Int, lowest);
    declareVar("\xce\xa9mega", ast::VarType::String, std::string("tab\there\nnl \x1f \xc3\xa9 \xf0\x9f\x98\x80"),
        std::string("Src\\"));
    // Repeats the name "zeta". The list form holds both declarations, but the keyed form holds
    // just this one, with order 3, its place among all five variables. The list mixes the scalar
    // kinds, and the global in it is written as its name.
    declareVar("zeta", ast::VarType::String,
        std::vector<ast::ScalarValue>{tiny, big, -1.5f, highest, std::string("s\""), global("g")}, std::string("Z"));
    // An empty list is still a value, so it is written as "init":[] rather than left out.
    declareVar("beta", ast::VarType::Script, std::vector<ast::Ref>{});
    const auto declareConst = [&program](std::string name, ast::VarType type, ast::Value value,
                                         std::optional<std::string> sourceName = std::nullopt) {
        program.consts.push_back({std::move(name), type, std::move(value), std::move(sourceName), std::nullopt});
    };
    declareConst("K2", ast::VarType::Int, highest, std::string("k\x07"));
    // A text constant whose value equals its own name. Both documents leave it out of their
    // constants, yet "LIST" still refers to it by name. The order numbers skip it without a gap:
    // K2 is 0, A1 is 1 and LIST is 2.
    declareConst("ON", ast::VarType::String, std::string("ON"));
    // Ten thousand million fits a float exactly, and it is written in full as 10000000000.0, not
    // with an exponent.
    declareConst("A1", ast::VarType::Float, 1e10f);
    declareConst("LIST", ast::VarType::String, std::vector<ast::Ref>{constant("ON"), global("x")});
    // The three scripts cover code alone, a path alone, and a path with a source name. In the
    // keyed form "s1" has no "code" member, while "s0", which has a source name, keeps an empty
    // one. The list form writes "source" for all three, even when it is empty.
    program.scripts.push_back({"s2", "code \"x\"\n\ttab", std::nullopt, std::nullopt, std::nullopt});
    program.scripts.push_back({"s1", "", std::string("path/\xc3\xbc.p"), std::nullopt, std::nullopt});
    program.scripts.push_back({"s0", "", std::string("p0"), std::string("Src"), std::nullopt});
    // Includes stay in program order in both documents: "b" comes before the other although it
    // sorts after it.
    program.pawnIncludes = {"b", "a\xc3\xa9"};
    ast::ConfigDecl config = fullConfig();
    // The id is the largest unsigned 32-bit number, so a writer that passed it through a signed
    // 32-bit type would print a negative one. The default and the maximum take the two ends of the
    // signed range.
    auto widest = configParam(4294967295u, 32, ast::ParamType::Int, "wide", lowest);
    widest.max = highest;
    widest.label = "quote \" back \\ nl \n \xe2\x82\xac";
    config.params.push_back(widest);
    // Configuration floats are written with fewer digits than variable values: the largest float
    // is 3.4028235e+38 here and 3.4028234663852886e+38 in the variable list above.
    auto floats = configParam(11, 12, ast::ParamType::Float, "f", -0.0f);
    floats.min = -big;
    floats.max = big;
    floats.step = tiny;
    config.params.push_back(floats);
    // JSON has no form for NaN or infinity, so both the default and the maximum are expected as
    // null. The members are still present, unlike a minimum that was not set.
    auto nan = configParam(12, 13, ast::ParamType::Float, "nan", std::numeric_limits<float>::quiet_NaN());
    nan.max = std::numeric_limits<float>::infinity();
    config.params.push_back(nan);
    // The third field is empty, and only the id and the rom are written for this entry.
    config.tombstones.push_back({4294967295u, 32, std::nullopt});
    config.reservedRom = {0, 32, 255};
    program.config = config;

    ast::Chain chain;
    chain.name = "c";
    chain.trigger.event = "device_start";
    // One plain step is enough for the documents to need a step node and an edge from the trigger.
    // It has no placement, so its id in the expected texts is a generated one.
    chain.steps.push_back(makeStep("save_point"));
    program.pages.push_back({"P \"1\"", {chain}});
    return program;
}

// The declarations and the configuration section go out as the JSON library wrote them when the
// documents were built as its values first: the same escapes, number forms and key order, the
// last of a repeated name in the flow graph's keyed sections, "declarationOrder" where the
// program's order is not the names' byte order and a file-only script as its path.
TEST(EditorValueText, DeclarationsKeepTheirBytes) {
    const ast::Program program = edgeDeclarations();
    EditorGraphConverter converter;
    std::vector<Diagnostic> diagnostics;
    // The expected document, with declarations as lists in program order and object members in key
    // order. Raw literals keep the backslashes as the document has them, so the \x7f byte, which
    // must be a real byte, sits in an ordinary literal between two raw ones.
    const std::string flat =
        R"({"program":{"meta":{"config":{"params":[{"default":true,"id":1,"rom":1,"symbol":"enabled",)"
        R"("type":"bool"},{"default":60,"id":2,"label":"Speed","max":250,"min":0,"rom":2,"step":5,)"
        R"("symbol":"speed","type":"int","unit":"km/h","widget":"number"},{"default":0.1,"group":"Tuning",)"
        R"("hint":"Gain","id":3,"max":2.7,"min":-1.5,"rom":3,"symbol":"ratio","type":"float"},{"default":2,)"
        R"("id":4,"rom":4,"symbol":"mode","type":"enum","values":[{"label":"Eco","value":1},{"label":"Sport",)"
        R"("value":2}]},{"default":"Трекер","id":5,"rom":5,"size":16,"symbol":"device_name","type":"string"},)"
        R"({"default":0,"id":6,"rom":9,"symbol":"empty_choice","type":"enum","values":[]},)"
        R"({"default":-2147483648,"id":4294967295,"label":"quote \" back \\ nl \n €","max":2147483647,"rom":32,)"
        R"("symbol":"wide","type":"int"},{"default":-0.0,"id":11,"max":3.4028235e+38,"min":-3.4028235e+38,)"
        R"("rom":12,"step":1.4013e-45,"symbol":"f","type":"float"},{"default":null,"id":12,"max":null,"rom":13,)"
        R"("symbol":"nan","type":"float"}],"reservedRom":[0,32,255],)"
        R"("scriptId":"10111213-1415-1617-1819-1a1b1c1d1e1f","tombstones":[{"id":7,"rom":6},{"id":4294967295,)"
        R"("rom":32}]},"consts":[{"name":"K2","sourceName":"k\u0007","type":"int","value":2147483647},)"
        R"({"name":"A1","type":"float","value":10000000000.0},{"name":"LIST","type":"string","value":["ON",)"
        R"("x"]}],"pawnIncludes":["b","aé"],"scripts":[{"name":"s2","source":"code \"x\"\n\ttab"},)"
        R"({"filePath":"path/ü.p","name":"s1","source":""},{"filePath":"p0","name":"s0","source":"",)"
        R"("sourceName":"Src"}],"vars":[{"init":-0.0,"name":"zeta","type":"float"},{"init":-2147483648,)"
        R"("name":"alpha","type":"int"},{"init":"tab\there\nnl \u001f é 😀","name":"Ωmega","sourceName":"Src\\",)"
        R"("type":"string"},{"init":[1.401298464324817e-45,3.4028234663852886e+38,-1.5,2147483647,"s\"","g"],)"
        R"("name":"zeta","sourceName":"Z","type":"string"},{"init":[],"name":"beta","type":"script"}]},)"
        R"("name":"edges \"q\" \\ \u0001 )"
        "\x7f"
        R"(","pages":[{"chains":[{"name":"c","steps":[{"block":{"name":"save_point"},)"
        R"("x-ui":{"id":"af330e1d"}}],"trigger":{"event":"device_start","x-ui":{"id":"fcfafa7c"}}}],)"
        R"("name":"P \"1\""}],"version":-2147483648},"version":1})";
    // The text is compared before the diagnostics, which must stay empty: none of these edge
    // values may cause a warning.
    EXPECT_EQ(converter.buildFlatGraph(program, diagnostics), flat);
    EXPECT_TRUE(diagnostics.empty());
    // The chain has no branch, loop or jump, so the structured mode has nothing to write
    // differently and must give the same bytes as the flat one.
    EXPECT_EQ(converter.toEditorGraph(program, EditorGraphMode::Structured).graphJson, flat);
    // Here constants, scripts and variables are objects keyed by name, so their order is lost and
    // each entry carries "declarationOrder" to restore it. The configuration section has the same
    // content as in the document above. Steps become nodes, and the one edge joins the trigger's
    // id to the step's id, the same ids as above.
    const std::string flow =
        R"({"edges":[{"source":"fcfafa7c","target":"af330e1d"}],"meta":{"config":{"params":[{"default":true,)"
        R"("id":1,"rom":1,"symbol":"enabled","type":"bool"},{"default":60,"id":2,"label":"Speed","max":250,)"
        R"("min":0,"rom":2,"step":5,"symbol":"speed","type":"int","unit":"km/h","widget":"number"},)"
        R"({"default":0.1,"group":"Tuning","hint":"Gain","id":3,"max":2.7,"min":-1.5,"rom":3,"symbol":"ratio",)"
        R"("type":"float"},{"default":2,"id":4,"rom":4,"symbol":"mode","type":"enum","values":[{"label":"Eco",)"
        R"("value":1},{"label":"Sport","value":2}]},{"default":"Трекер","id":5,"rom":5,"size":16,)"
        R"("symbol":"device_name","type":"string"},{"default":0,"id":6,"rom":9,"symbol":"empty_choice",)"
        R"("type":"enum","values":[]},{"default":-2147483648,"id":4294967295,)"
        R"("label":"quote \" back \\ nl \n €","max":2147483647,"rom":32,"symbol":"wide","type":"int"},)"
        R"({"default":-0.0,"id":11,"max":3.4028235e+38,"min":-3.4028235e+38,"rom":12,"step":1.4013e-45,)"
        R"("symbol":"f","type":"float"},{"default":null,"id":12,"max":null,"rom":13,"symbol":"nan",)"
        R"("type":"float"}],"reservedRom":[0,32,255],"scriptId":"10111213-1415-1617-1819-1a1b1c1d1e1f",)"
        R"("tombstones":[{"id":7,"rom":6},{"id":4294967295,"rom":32}]},"const":{"A1":{"declarationOrder":1,)"
        R"("type":"float","value":10000000000.0},"K2":{"declarationOrder":0,"sourceName":"k\u0007",)"
        R"("type":"int","value":2147483647},"LIST":{"declarationOrder":2,"type":"string","value":["ON","x"]}},)"
        R"("name":"edges \"q\" \\ \u0001 )"
        "\x7f"
        R"(","pages":[{"chains":[{"name":"c","triggerEvent":"device_start"}],"name":"P \"1\""}],)"
        R"("pawnIncludes":["b","aé"],"scripts":{"s0":{"code":"","declarationOrder":2,"filePath":"p0",)"
        R"("sourceName":"Src"},"s1":{"declarationOrder":1,"filePath":"path/ü.p"},)"
        R"("s2":{"code":"code \"x\"\n\ttab","declarationOrder":0}},"vars":{"alpha":{"declarationOrder":1,)"
        R"("init":-2147483648,"type":"int"},"beta":{"declarationOrder":4,"init":[],"type":"script"},)"
        R"("zeta":{"declarationOrder":3,"init":[1.401298464324817e-45,3.4028234663852886e+38,-1.5,2147483647,)"
        R"("s\"","g"],"sourceName":"Z","type":"string"},"Ωmega":{"declarationOrder":2,)"
        R"("init":"tab\there\nnl \u001f é 😀","sourceName":"Src\\","type":"string"}},"version":-2147483648},)"
        R"("nodes":[{"data":{"blockName":"trigger","chainName":"c","event":"device_start","pageIndex":0},)"
        R"("id":"fcfafa7c","position":{"x":0,"y":0},"type":"triggerNode"},{"data":{"blockName":"save_point",)"
        R"("chainName":"c","pageIndex":0},"id":"af330e1d","position":{"x":0,"y":0},"type":"stepNode"}]})";
    EXPECT_EQ(FlowGraphConverter(flowSchema()).toFlowGraph(program).graphJson, flow);
    // The read-only graph holds no declarations, just the program's name and version and its
    // nodes. Ids are plain counters, n0 for the trigger and n1 for the step, in place of the
    // generated ones. The name goes through the same escaping.
    const std::string overview =
        R"({"edges":[{"source":"n0","target":"n1","type":"next"}],)"
        R"("meta":{"programName":"edges \"q\" \\ \u0001 )"
        "\x7f"
        R"(","programVersion":-2147483648},"nodes":[{"chain":"c","id":"n0","label":"device_start",)"
        R"("type":"trigger"},{"chain":"c","id":"n1","index":0,"label":"save_point","type":"action"}],)"
        R"("version":1})";
    // Takes no list of diagnostics, so the text is all there is to check.
    EXPECT_EQ(converter.buildReadonlyGraph(program), overview);
}

}  // namespace
}  // namespace stvcc::adapters::editor
