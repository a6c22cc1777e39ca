// The manifest of the worker's extract pass read into symbols: defaults, types, the located
// parameter lists and every way a manifest cannot be read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "qorcc/infrastructure/ExtractManifest.h"
#include "qorcc/wire/DiagnosticJson.h"

namespace {

using namespace qorcc;
using domain::HandlerKeyword;
using domain::ParamType;
using infrastructure::readExtractManifest;

// Manifest texts go through readExtractManifest together with the script source they describe, and
// the tests check the symbols and diagnostics that come back. The source serves to locate
// parameter lists by function name and line; the tests of failures and limits pass an empty one.
// protocolError() turns the outcome into a string: the message of a PawnCompilerError, or "nothing
// thrown" when the manifest was accepted, so a missing failure shows up as a plain text
// difference. Another type of exception is not caught here and fails the test by itself.
std::string protocolError(const std::string& manifest) {
    try {
        readExtractManifest(manifest, "");
    } catch (const ports::PawnCompilerError& error) {
        return error.what();
    }
    return "nothing thrown";
}

TEST(ExtractManifest, ReadsTheListsWithTheirDefaults) {
    const std::string main = "// handlers\n\npublic OnPing(a, Float:b)\n{\n}\n";
    // The entries leave out keys on purpose, down to a bare {}: a missing key takes its default
    // and is no error.
    const ports::PawnScanResult result = readExtractManifest(R"({
        "publicFunctions": [
          {"name": "OnPing", "line": 3, "keyword": "public",
           "params": [{"name": "a"}, {"name": "b", "type": "float"}, {"type": "array"}, {"name": "x", "type": "fixed"},
                      {"name": "y", "type": "Array"}]},
          {"name": "onEvt", "keyword": "event"},
          {"name": "onCap", "keyword": "Event", "line": 2.9},
          {}
        ],
        "emitEventCalls": [{"topic": "t/x", "line": 7, "argCount": 2}, {}],
        "subscribeCalls": [{"path": "io/in", "function": "onIn", "line": 9}, {"path": "p"}],
        "diagnostics": [{"severity": "error", "code": "E1", "message": "bad"}, {"severity": "warning"},
                        {"severity": "fatal", "message": "stop"}],
        "extra": {"ignored": true}
    })",
                                                             main);
    const auto& functions = result.symbols.publicFunctions;
    ASSERT_EQ(functions.size(), 4u);
    EXPECT_EQ(functions[0].name, "OnPing");
    EXPECT_EQ(functions[0].line, 3u);
    EXPECT_EQ(functions[0].keyword, HandlerKeyword::Public);
    // Type names are matched exactly and in lower case, so "Array" falls back to Cell just as a
    // missing type does. A parameter without a name stays in the list with an empty one, which
    // keeps the positions of the others.
    EXPECT_EQ(functions[0].params, (std::vector<domain::ScannedParam>{{"a", ParamType::Cell},
                                                                       {"b", ParamType::Float},
                                                                       {"", ParamType::Array},
                                                                       {"x", ParamType::Fixed},
                                                                       {"y", ParamType::Cell}}));
    const std::size_t open = main.find('(');
    EXPECT_EQ(functions[0].paramListSpan,
              (domain::ParamListSpan{static_cast<std::uint32_t>(open + 1), static_cast<std::uint32_t>(main.find(')')), 3, 3}));
    EXPECT_EQ(functions[1].keyword, HandlerKeyword::Event);
    // 0 stands for a line that was not given.
    EXPECT_EQ(functions[1].line, 0u);
    EXPECT_EQ(functions[2].keyword, HandlerKeyword::Public);  // only "event" exactly
    // A fraction is cut, not rounded: 2.9 gives 2.
    EXPECT_EQ(functions[2].line, 2u);
    EXPECT_EQ(functions[3], domain::PublicFunction{});

    EXPECT_EQ(result.symbols.emitEventCalls,
              (std::vector<domain::EmitEventCall>{{"t/x", 7, 2}, {"", 0, 0}}));
    EXPECT_EQ(result.symbols.subscribeCalls,
              (std::vector<domain::SubscribeCall>{{"io/in", "onIn", 9}, {"p", "", 0}}));

    // The diagnostics are compared in their wire form, which shows the filled-in values too: a
    // missing code becomes PAWN_NOTE, an unknown severity such as "fatal" becomes a note, and the
    // source is pawn.
    std::vector<nlohmann::json> diagnostics;
    for (const auto& diagnostic : result.diagnostics) diagnostics.push_back(wire::diagnosticToJson(diagnostic));
    EXPECT_EQ(nlohmann::json(diagnostics),
              nlohmann::json::parse(R"([
        {"code": "E1", "message": "bad", "severity": "error", "source": "pawn"},
        {"code": "PAWN_NOTE", "message": "", "severity": "warning", "source": "pawn"},
        {"code": "PAWN_NOTE", "message": "stop", "severity": "note", "source": "pawn"}
    ])"));
}

// A known key whose value is not a list is passed over without a message. This differs from a list
// that holds a wrong element, which is a protocol error.
TEST(ExtractManifest, EmptyAndIgnoredLists) {
    for (const char* manifest : {"{}", " {} \n", R"({"publicFunctions": {"name": "f"}, "diagnostics": "x"})"}) {
        const ports::PawnScanResult result = readExtractManifest(manifest, "public f(a)\n");
        EXPECT_EQ(result.symbols, domain::ScriptSymbols{}) << manifest;
        EXPECT_TRUE(result.diagnostics.empty()) << manifest;
    }
}

// A function whose list is not found keeps a zero span; with parameters it is noted.
TEST(ExtractManifest, ListsThatCannotBeLocated) {
    const ports::PawnScanResult result = readExtractManifest(R"({"publicFunctions": [
        {"name": "f", "line": 0, "params": [{"name": "a"}]},
        {"name": "g", "line": 9, "params": [{"name": "a"}]},
        {"name": "h", "line": 1},
        {"name": "f", "line": 1, "params": [{"name": "a"}]}
    ], "diagnostics": [{"message": "after"}]})",
                                                             "public f(a)\n");
    // The two notes about missing spans come before the manifest's own diagnostic.
    ASSERT_EQ(result.diagnostics.size(), 3u);
    EXPECT_EQ(result.diagnostics[0].code, "PAWN_SPAN_NOT_FOUND");
    EXPECT_EQ(result.diagnostics[0].message, "could not locate parameter list span for public 'f' (line 0)");
    EXPECT_EQ(result.diagnostics[0].severity, domain::Severity::Note);
    EXPECT_EQ(result.diagnostics[0].line, 0);
    EXPECT_EQ(result.diagnostics[1].message, "could not locate parameter list span for public 'g' (line 9)");
    EXPECT_EQ(result.diagnostics[1].line, 9);
    EXPECT_EQ(result.diagnostics[2].message, "after");
    EXPECT_EQ(result.symbols.publicFunctions[0].paramListSpan, domain::ParamListSpan{});
    EXPECT_EQ(result.symbols.publicFunctions[2].paramListSpan, domain::ParamListSpan{});  // h is not there: no note
    // "public f(" is nine characters long, so the list "a" covers the offsets 9 to 10, the end not
    // included.
    EXPECT_EQ(result.symbols.publicFunctions[3].paramListSpan, (domain::ParamListSpan{9, 10, 1, 1}));
}

// The manifest is worker output too: its diagnostics are bounded like those of the error stream.
TEST(ExtractManifest, DiagnosticsAreBounded) {
    nlohmann::json list = nlohmann::json::array();
    // The one warning sits at 1100, behind the first 1000 entries, so it can be seen only through
    // the summary.
    for (int i = 0; i < 1200; ++i) list.push_back({{"severity", i == 1100 ? "warning" : "note"}, {"message", "m"}});
    list[0]["message"] = std::string(5000, 'x');
    const ports::PawnScanResult result = readExtractManifest(nlohmann::json{{"diagnostics", list}}.dump(), "");
    // 1000 messages are kept and one summary is added for the 200 that were dropped.
    ASSERT_EQ(result.diagnostics.size(), 1001u);
    // A single message is cut to 4096 characters, so one long text cannot get round the limit on
    // their number.
    EXPECT_EQ(result.diagnostics[0].message, std::string(4096, 'x'));
    // The summary is a warning because one of the dropped messages was; otherwise that severity
    // would be lost with the message.
    EXPECT_EQ(result.diagnostics[1000].severity, domain::Severity::Warning);
    // The dropped entries are 1000 to 1199: the warning at 1100 and 199 notes.
    EXPECT_EQ(result.diagnostics[1000].message,
              "200 more compiler messages dropped after the first 1000 (0 errors, 1 warnings, 199 notes)");
}

TEST(ExtractManifest, ProtocolErrors) {
    EXPECT_EQ(protocolError("null"), "PAWN_PROTOCOL: manifest is not object");
    EXPECT_EQ(protocolError("[]"), "PAWN_PROTOCOL: manifest is not object");
    EXPECT_EQ(protocolError(R"({"publicFunctions": [1]})"), "PAWN_PROTOCOL: publicFunctions element is not object");
    EXPECT_EQ(protocolError(R"({"publicFunctions": [{"params": [[]]}]})"), "PAWN_PROTOCOL: params element is not object");
    EXPECT_EQ(protocolError(R"({"emitEventCalls": ["x"]})"), "PAWN_PROTOCOL: emitEventCalls element is not object");
    // The range is checked before the number is converted, as a double beyond the target's range
    // has no defined integer value in C++.
    EXPECT_EQ(protocolError(R"({"publicFunctions": [{"line": -1e300}]})"), "PAWN_PROTOCOL: line is out of range");
    // 5e9 is above 4294967295, the largest unsigned 32-bit number.
    EXPECT_EQ(protocolError(R"({"subscribeCalls": [{"line": 5e9}]})"), "PAWN_PROTOCOL: line is out of range");
    // These texts fail in the JSON parser or at a value of the wrong type. A comment is refused
    // too, unlike in the project file. Their messages end in wording of the JSON library, so just
    // the prefix is compared.
    for (const char* manifest : {"", "{", "{} x", "{} // c", R"({"publicFunctions": [{"name": 5}]})",
                                 R"({"publicFunctions": [{"line": "3"}]})", R"({"emitEventCalls": [{"topic": null}]})",
                                 R"({"diagnostics": [{"code": 1}]})", "{\"a\": \"\xFF\"}"}) {
        const std::string text = protocolError(manifest);
        // rfind with position 0 can match at the very start and nowhere else, so this is a test
        // for the prefix.
        EXPECT_EQ(text.rfind("PAWN_PROTOCOL: ", 0), 0u) << manifest << " -> " << text;
        // The message goes into a document, which takes UTF-8 only.
        EXPECT_NO_THROW((void)nlohmann::json(text).dump()) << manifest;
    }
}

}  // namespace
