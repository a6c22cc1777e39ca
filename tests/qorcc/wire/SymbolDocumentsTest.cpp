// The symbols and change-report objects of the extract and sync-stubs documents.
#include <gtest/gtest.h>

#include "qorcc/wire/ScriptSymbolsJson.h"
#include "qorcc/wire/SyncChangesJson.h"

namespace {

using namespace qorcc;

TEST(SymbolDocuments, Symbols) {
    // Empty lists are written as [] and not left out, so a reader finds all three members in each
    // document.
    EXPECT_EQ(wire::scriptSymbolsToJson({}).dump(), R"({"emitEventCalls":[],"publicFunctions":[],"subscribeCalls":[]})");

    domain::ScriptSymbols symbols;
    // The span is left unset here and is still written, with four zeros, next to an empty params
    // list.
    domain::PublicFunction bare;
    bare.name = "tick";
    bare.line = 4;
    bare.keyword = domain::HandlerKeyword::Event;
    domain::PublicFunction typed;
    typed.name = "f";
    // A keyword value outside the known ones is written as "public".
    typed.keyword = static_cast<domain::HandlerKeyword>(7);
    // The values are start byte, end byte, start line and end line, while the JSON text lists its
    // keys alphabetically, so 30 appears before 10.
    typed.paramListSpan = {10, 30, 2, 3};
    // Codes 0 to 3 give cell, array, float and fixed. Code 4 goes one past them to test the
    // fallback, which is cell again.
    for (std::uint32_t code = 0; code <= 4; ++code) {
        typed.params.push_back({"p" + std::to_string(code), static_cast<domain::ParamType>(code)});
    }
    symbols.publicFunctions = {bare, typed};
    // The line comes before the argument count: 12 is the line and 2 the count.
    symbols.emitEventCalls = {{"trip/ended", 12, 2}};
    symbols.subscribeCalls = {{"io/ign", "onIgn", 3}};
    EXPECT_EQ(wire::scriptSymbolsToJson(symbols).dump(),
              R"({"emitEventCalls":[{"argCount":2,"line":12,"topic":"trip/ended"}],)"
              R"("publicFunctions":[)"
              R"({"keyword":"event","line":4,"name":"tick","paramListSpan":{"byteEnd":0,"byteStart":0,"endLine":0,"startLine":0},"params":[]},)"
              R"({"keyword":"public","line":0,"name":"f","paramListSpan":{"byteEnd":30,"byteStart":10,"endLine":3,"startLine":2},)"
              R"("params":[{"name":"p0","type":"cell"},{"name":"p1","type":"array"},{"name":"p2","type":"float"},)"
              R"({"name":"p3","type":"fixed"},{"name":"p4","type":"cell"}]}],)"
              R"("subscribeCalls":[{"function":"onIgn","line":3,"path":"io/ign"}]})");
}

// The report keeps its four lists even when they are empty, and the hash is copied as plain text.
TEST(SymbolDocuments, ChangeReport) {
    domain::SyncChanges changes;
    changes.baseMainPHash = "sha256:00";
    EXPECT_EQ(wire::syncChangesToJson(changes).dump(),
              R"({"baseMainPHash":"sha256:00","creates":[],"skips":[],"updates":[],"warnings":[]})");
    changes.creates = {{"onLive", 25}};
    // Old and new parameter lists stand between the name and the line, in that order; swapping
    // them would still compile, as both are text.
    changes.updates = {{"report", "(data[])", "(data[], size)", 13}};
    changes.skips = {{"setLimit", "matches"}};
    changes.warnings = {{"anon", "anonymous params; name them in JSON"}};
    EXPECT_EQ(wire::syncChangesToJson(changes).dump(),
              R"({"baseMainPHash":"sha256:00","creates":[{"atLine":25,"name":"onLive"}],)"
              R"("skips":[{"name":"setLimit","reason":"matches"}],)"
              R"x("updates":[{"atLine":13,"fromParams":"(data[])","name":"report","toParams":"(data[], size)"}],)x"
              R"("warnings":[{"name":"anon","reason":"anonymous params; name them in JSON"}]})");
}

}  // namespace
