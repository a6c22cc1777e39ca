/*
 * Checks the JSON the server writes, mostly by comparing whole strings, so that key order, omitted
 * keys and escaping all count. Diagnostics and fallbacks are tested as arrays first, then as parts
 * of a print result, and finally inside a JSON-RPC envelope. A print answer can be produced in two
 * ways, by building a JSON value or by writing the text directly, and both must give the same
 * bytes. The tests share only a small diagnostic builder and pass no state to each other.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "stvcc/server/CompactJson.h"
#include "stvcc/server/DiagnosticsJson.h"
#include "stvcc/server/EditorProfile.h"
#include "stvcc/server/JsonRpcServer.h"

namespace stvcc::server {
namespace {

using Json = nlohmann::json;

// Leaves spans, related spans, fixes, node ids and path unset, so a test adds just the parts whose
// output it wants to see.
Diagnostic diagnostic(Severity severity, int code, const std::string& message, DiagnosticCategory category) {
    return Diagnostic(severity, code, message, category);
}

// Optional keys vanish when they have nothing to say, but "spans" is written even when empty, so a
// client can iterate over it without a check.
TEST(DiagnosticsJson, EachDiagnosticIsWrittenWithTheKeysItHas) {
    Diagnostic bare = diagnostic(Severity::Warning, 1004, "dangling label", DiagnosticCategory::Editor);

    Diagnostic full = diagnostic(Severity::Hint, 207, "m", DiagnosticCategory::Schema);
    full.spans.push_back(Span{"lib.twc", 0, 12, 1, 1, 1, 13});
    // With no file name and both byte offsets 0, this span keeps just its line and column keys.
    // The span before it also starts at byte 0 yet writes "startByte", so a zero start alone does
    // not drop the key.
    full.spans.push_back(Span{"", 0, 0, 2, 3, 2, 4});
    // Set here although the expected text has no trace of it: related spans must stay out of the
    // output.
    full.related.push_back(RelatedSpan{"declared here", Span{"other.twc", 5, 6, 9, 9, 9, 10}});
    // A fix with two empty strings still appears with both keys, whereas the node reference below
    // loses "kind" when it is empty.
    full.fixes.push_back(QuickFix{"", ""});
    full.nodeIds.push_back(NodeRef{"n1", ""});
    full.nodeIds.push_back(NodeRef{"n2", "step"});
    full.path = "pages[0]";

    const struct {
        const char* name;
        Diagnostic diagnostic;
        std::string expected;
    } rows[] = {
        {"no spans, path, fixes or nodes", bare,
         R"({"category":"Editor","code":"E1004","message":"dangling label","severity":"warning","spans":[]})"},
        {"everything but the related spans", full,
         R"({"category":"Schema","code":"E207","fixes":[{"description":"","replacement":""}],"message":"m",)"
         R"("nodeIds":[{"id":"n1"},{"id":"n2","kind":"step"}],"path":"pages[0]","severity":"hint","spans":[)"
         R"({"endByte":12,"endCol":13,"endLine":1,"file":"lib.twc","startByte":0,"startCol":1,"startLine":1},)"
         R"({"endCol":4,"endLine":2,"startCol":3,"startLine":2}]})"},
        {"syntax error", diagnostic(Severity::Error, 7, "x", DiagnosticCategory::Syntax),
         R"({"category":"Syntax","code":"E7","message":"x","severity":"error","spans":[]})"},
        {"info of the script compiler", diagnostic(Severity::Info, 0, "", DiagnosticCategory::Pawn),
         R"({"category":"Pawn","code":"E0","message":"","severity":"info","spans":[]})"},
        {"editor", diagnostic(Severity::Error, 511, "bad", DiagnosticCategory::Editor),
         R"({"category":"Editor","code":"E511","message":"bad","severity":"error","spans":[]})"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(compactJson(diagnosticsToJson({row.diagnostic})), "[" + row.expected + "]") << row.name;
    }
    EXPECT_EQ(compactJson(diagnosticsToJson({})), "[]");
}

// Unlike diagnostics, a fallback keeps its empty strings: the first one has neither page nor
// detail and still writes both as "".
TEST(DiagnosticsJson, FallbacksAlwaysCarryAllFourKeys) {
    EXPECT_EQ(compactJson(fallbacksToJson({})), "[]");
    EXPECT_EQ(compactJson(fallbacksToJson({twc::TwcFallback{"", "a", "unreachable", ""},
                                           twc::TwcFallback{"Main", "b", "verification_failed", "differs"}})),
              R"([{"chain":"a","detail":"","page":"","reason":"unreachable"},)"
              R"({"chain":"b","detail":"differs","page":"Main","reason":"verification_failed"}])");
}

// The graph print methods hand printAndJudge the diagnostics of their own reading: an error among
// them spoils the result although the print itself verifies.
TEST(FormatResult, OkIsJudgedOverEveryDiagnosticOfTheRequest) {
    std::ostringstream log;
    JsonRpcServer server(log);
    const JsonRpcServer::PipelineResult parsed =
        server.runTwcPipeline("program \"p\"\nint n = 0\nchain a on device_start {\n  n += 1\n}\n",
                              JsonRpcServer::PipelineStage::Parse, {});
    ASSERT_FALSE(parsed.parseFailed);

    for (const Severity earlier : {Severity::Warning, Severity::Error}) {
        // Each round prints its own copy of the parsed program, so nothing done to the tree under
        // Warning can affect the round under Error.
        ast::Program program = parsed.program;
        JsonRpcServer::FormatResult result;
        result.diagnostics.push_back(diagnostic(earlier, 511, "from the reader", DiagnosticCategory::Editor));
        server.printAndJudge(program, JsonRpcServer::SourceFormat::Tws, result);
        const bool clean = earlier != Severity::Error;
        EXPECT_EQ(result.ok, clean);
        EXPECT_EQ(result.fullyStructured, clean);
        EXPECT_EQ(result.text.rfind("program \"p\"\n", 0), 0u) << "printed whatever the outcome";
        // Still one diagnostic after printing: the print added none, so a false `ok` can come only
        // from the earlier error.
        ASSERT_EQ(result.diagnostics.size(), 1u);
        EXPECT_EQ(result.diagnostics[0].message, "from the reader");

        const Json object = JsonRpcServer::formatResultToJson(result);
        // The printed text stays in the result either way, but the JSON carries it under "twc"
        // only when the result is ok.
        EXPECT_EQ(object.contains("twc"), clean);
        EXPECT_EQ(object["fallback"], Json::array());
        EXPECT_EQ(object["diagnostics"].size(), 1u);
    }
}

// A string passed as the result is taken as JSON text, not as a string value: the input has "z"
// before "m", and the answer holds an object with "m" first.
TEST(ResponseJson, EnvelopesAreCompactWithSortedKeys) {
    EXPECT_EQ(JsonRpcServer::makeErrorResponse(-1, -32600, "Invalid Request: expected object"),
              R"({"error":{"code":-32600,"message":"Invalid Request: expected object"},"id":-1,"jsonrpc":"2.0"})");
    // The result travels as a value, rewritten: keys at every depth sorted, numbers as numbers.
    EXPECT_EQ(JsonRpcServer::makeSuccessResponse(7, std::string(R"({"z":{"b":1,"a":[{"y":0.1,"x":2}]},"m":"é"})")),
              R"({"id":7,"jsonrpc":"2.0","result":{"m":"é","z":{"a":[{"x":2,"y":0.1}],"b":1}}})");
}

TEST(ResponseJson, TextThatIsNotUtf8BecomesReplacementCharacters) {
    // Half of a two-byte character, as a diagnostic quoting one byte of the source may hold.
    const std::string answer =
        JsonRpcServer::makeSuccessResponse(1, Json{{"message", std::string("bad '\xD0' here \xFF")}});
    // 0xD0 opens a two-byte character, but the quote after it is no continuation byte, so only
    // 0xD0 is replaced and the quote survives. 0xFF can never occur in UTF-8. Each becomes one
    // U+FFFD, the bytes EF BF BD.
    EXPECT_EQ(answer, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"message\":\"bad '\xEF\xBF\xBD' here \xEF\xBF\xBD\"}}");
    // Here the text ends right after a lead byte, and error messages need the same replacement as
    // results.
    EXPECT_EQ(JsonRpcServer::makeErrorResponse(2, -32700, "\xC3"),
              "{\"error\":{\"code\":-32700,\"message\":\"\xEF\xBF\xBD\"},\"id\":2,\"jsonrpc\":\"2.0\"}");
}

// The answers of the print methods write their program text themselves: every text comes out as
// the library writes it, every byte below 0x80 among plain text, and text with other bytes too.
TEST(ResponseJson, FormatAnswersWriteTheirTextAsTheLibraryDoes) {
    std::string everyAsciiByte;
    for (int byte = 0; byte < 0x80; ++byte) {
        // The "ab" puts plain characters on both sides of each escaped byte, so a writer that
        // copies plain runs in one go is tested at both edges of a run. Building the byte as a
        // counted string keeps NUL, which would end a C string.
        everyAsciiByte += "ab" + std::string(1, static_cast<char>(byte));
    }
    const std::string texts[] = {"",
                                 everyAsciiByte,
                                 "program \"p\"\nchain \"a\" {\n  x = \"q\\\\/\"\t\n}\n",
                                 "caf\xC3\xA9 \"\n\"",
                                 "bad '\xD0' here \xFF\n"};
    for (const std::string& text : texts) {
        std::string written;
        appendJsonString(written, text);
        // The appended text includes the surrounding quotes, since the library's form of a string
        // value has them.
        EXPECT_EQ(written, compactJson(Json(text))) << testing::PrintToString(text);

        JsonRpcServer::FormatResult result;
        // One diagnostic and one fallback keep both arrays filled, so their place around the text
        // is compared too.
        result.diagnostics.push_back(diagnostic(Severity::Warning, 701, "w", DiagnosticCategory::Editor));
        result.fallbacks.push_back(twc::TwcFallback{"", "a", "irreducible", ""});
        result.text = text;
        // Both outcomes are needed because a result that is not ok has no "twc" key, and the
        // direct writer must leave the text out as well.
        for (const bool ok : {true, false}) {
            result.ok = ok;
            EXPECT_EQ(JsonRpcServer::formatAnswer(3, result),
                      JsonRpcServer::makeSuccessResponse(3, JsonRpcServer::formatResultToJson(result)))
                << testing::PrintToString(text);
        }
    }
}

// "required" is written even when false, while "nullable" and "variadic" show up only when set,
// and limits such as "min" only when given.
TEST(EditorProfile, ParameterDefinitionsNameReferenceKindsWhereReferencesAreAccepted) {
    schema::ParamDef integer;
    integer.type = "int";
    schema::ParamDef text;
    text.type = "string";
    text.maxLength = 32;
    text.defaultValue = "x";
    schema::ParamDef own;
    own.type = "ref";
    own.required = true;
    own.refKind = {"global"};
    own.nullable = true;
    own.variadic = true;
    schema::ParamDef list;
    list.type = "array";
    list.itemType = "value";
    list.min = -1;
    list.max = 5;
    list.accepts = {"int"};
    list.format = "hex";
    list.enumType = "E";

    // No reference kinds were set, yet the int gets the three default ones; the string below gets
    // none.
    EXPECT_EQ(serializeParamDef(integer).dump(), R"({"refKind":["global","const","localConst"],"required":false,"type":"int"})");
    EXPECT_EQ(serializeParamDef(text).dump(), R"({"defaultValue":"x","maxLength":32,"required":false,"type":"string"})");
    // Kinds given by the definition replace the defaults: just "global" remains.
    EXPECT_EQ(serializeParamDef(own).dump(),
              R"({"nullable":true,"refKind":["global"],"required":true,"type":"ref","variadic":true})");
    EXPECT_EQ(serializeParamDef(list).dump(),
              R"({"accepts":["int"],"enumType":"E","format":"hex","itemType":"value","max":5,"min":-1,)"
              R"("refKind":["global","const","localConst"],"required":false,"type":"array"})");
}

}  // namespace
}  // namespace stvcc::server
