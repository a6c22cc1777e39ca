// The protocol layer's writers of records that no program shows whole: every key a diagnostic
// may have, fallbacks, parameter definitions.
#include <gtest/gtest.h>

#include "stvcc/server/DiagnosticsJson.h"
#include "stvcc/server/EditorProfileJson.h"

namespace stvcc::server {
namespace {

// Pins the exact JSON text that writeDiagnostics, writeFallbacks and writeParamDef produce. Each
// test builds records in memory and hands them to a small text helper, which runs the writer
// through written() on a fresh JsonWriter and takes the finished string. Whole strings are
// compared, so key order, omitted keys and punctuation all count. The expected texts list their
// keys alphabetically, whatever order the fields were set in.
template <typename Write>
std::string written(const Write& write) {
    json::JsonWriter out;
    write(out);
    return out.take();
}

std::string diagnosticsText(const Diagnostics& diagnostics) {
    return written([&](json::JsonWriter& out) { writeDiagnostics(out, diagnostics); });
}

std::string fallbacksText(const std::vector<twc::TwcFallback>& fallbacks) {
    return written([&](json::JsonWriter& out) { writeFallbacks(out, fallbacks); });
}

std::string paramText(const schema::ParamDef& param) {
    return written([&](json::JsonWriter& out) { writeParamDef(out, param); });
}

Diagnostic diagnostic(Severity severity, int code, const std::string& message, DiagnosticCategory category) {
    return Diagnostic(severity, code, message, category);
}

TEST(DiagnosticsJson, EachDiagnosticIsWrittenWithTheKeysItHas) {
    Diagnostic bare = diagnostic(Severity::Warning, 1004, "dangling label", DiagnosticCategory::Editor);

    Diagnostic full = diagnostic(Severity::Hint, 207, "m", DiagnosticCategory::Schema);
    // Positional order is file, start byte, end byte, start line, start column, end line, end
    // column. The zero start byte is still expected in the output here.
    full.spans.push_back(Span{"lib.twc", 0, 12, 1, 1, 1, 13});
    // With no file name and both byte offsets zero, only the line and column keys are expected.
    full.spans.push_back(Span{"", 0, 0, 2, 3, 2, 4});
    // Set on purpose although the expected text has no trace of it: related spans are not written.
    full.related.push_back(RelatedSpan{"declared here", Span{"other.twc", 5, 6, 9, 9, 9, 10}});
    // A fix with two empty strings still gets both of its keys, unlike the empty node kind below,
    // which is left out.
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
    // The rows also pin the code format, an E and the unpadded number whatever the severity: a
    // warning 1004 gives E1004 and an error 7 gives E7.
    for (const auto& row : rows) {
        // Rows hold a single object, so the array brackets are added here.
        EXPECT_EQ(diagnosticsText({row.diagnostic}), "[" + row.expected + "]") << row.name;
    }
    EXPECT_EQ(diagnosticsText({}), "[]");
}

TEST(DiagnosticsJson, FallbacksAlwaysCarryAllFourKeys) {
    EXPECT_EQ(fallbacksText({}), "[]");
    // The fields are page, chain, reason, detail. The first entry leaves page and detail empty to
    // show that empty strings are written, not dropped.
    const std::vector<twc::TwcFallback> two{twc::TwcFallback{"", "a", "unreachable", ""},
                                            twc::TwcFallback{"Main", "b", "verification_failed", "differs"}};
    EXPECT_EQ(fallbacksText(two),
              R"([{"chain":"a","detail":"","page":"","reason":"unreachable"},)"
              R"({"chain":"b","detail":"differs","page":"Main","reason":"verification_failed"}])");
}

TEST(EditorProfile, ParameterDefinitionsNameReferenceKindsWhereReferencesAreAccepted) {
    // No reference kinds are set, yet the expected text lists global, const and localConst for
    // this type. The string parameter below gets no such key.
    schema::ParamDef integer;
    integer.type = "int";
    schema::ParamDef text;
    text.type = "string";
    text.maxLength = 32;
    text.defaultValue = "x";
    schema::ParamDef own;
    own.type = "ref";
    own.required = true;
    // An explicit list replaces the default three kinds.
    own.refKind = {"global"};
    own.nullable = true;
    own.variadic = true;
    schema::ParamDef list;
    list.type = "array";
    list.itemType = "value";
    // A negative minimum shows that the bounds are written as signed numbers.
    list.min = -1;
    list.max = 5;
    list.accepts = {"int"};
    list.format = "hex";
    list.enumType = "E";

    EXPECT_EQ(paramText(integer), R"({"refKind":["global","const","localConst"],"required":false,"type":"int"})");
    EXPECT_EQ(paramText(text), R"({"defaultValue":"x","maxLength":32,"required":false,"type":"string"})");
    EXPECT_EQ(paramText(own),
              R"({"nullable":true,"refKind":["global"],"required":true,"type":"ref","variadic":true})");
    EXPECT_EQ(paramText(list),
              R"({"accepts":["int"],"enumType":"E","format":"hex","itemType":"value","max":5,"min":-1,)"
              R"("refKind":["global","const","localConst"],"required":false,"type":"array"})");
}

}  // namespace
}  // namespace stvcc::server
