// Writes the symbols of main.p (handlers, event emits, subscriptions) as a JSON object.
#include "qorcc/wire/ScriptSymbolsJson.h"

namespace qorcc::wire {

namespace {

using nlohmann::json;

const char* paramTypeText(domain::ParamType type) {
    switch (type) {
    case domain::ParamType::Array: return "array";
    case domain::ParamType::Float: return "float";
    case domain::ParamType::Fixed: return "fixed";
    // Any type without a case of its own is written as "cell", so a new ParamType needs a case
    // here to be told apart.
    default: return "cell";
    }
}

json functionToJson(const domain::PublicFunction& function) {
    // Created as an array so that a handler without parameters is written with [] and not null.
    json params = json::array();
    for (const domain::ScannedParam& param : function.params) {
        // A braced list of pairs that each start with a string becomes a JSON object, so each
        // parameter is one object with name and type.
        params.push_back({{"name", param.name}, {"type", paramTypeText(param.type)}});
    }
    const domain::ParamListSpan& span = function.paramListSpan;
    // Every keyword other than Event is written as "public".
    return {{"keyword", function.keyword == domain::HandlerKeyword::Event ? "event" : "public"},
            {"line", function.line},
            {"name", function.name},
            {"paramListSpan",
             {{"byteEnd", span.byteEnd}, {"byteStart", span.byteStart}, {"endLine", span.endLine}, {"startLine", span.startLine}}},
            {"params", std::move(params)}};
}

}  // namespace

json scriptSymbolsToJson(const domain::ScriptSymbols& symbols) {
    // The three lists start as arrays for the same reason as params above: an empty script still
    // yields all three keys, each with []. Entries keep the order they have in symbols.
    json functions = json::array();
    for (const domain::PublicFunction& function : symbols.publicFunctions) functions.push_back(functionToJson(function));
    json emits = json::array();
    for (const domain::EmitEventCall& call : symbols.emitEventCalls) {
        emits.push_back({{"argCount", call.argCount}, {"line", call.line}, {"topic", call.topic}});
    }
    json subscribes = json::array();
    for (const domain::SubscribeCall& call : symbols.subscribeCalls) {
        subscribes.push_back({{"function", call.function}, {"line", call.line}, {"path", call.path}});
    }
    return {{"emitEventCalls", std::move(emits)},
            {"publicFunctions", std::move(functions)},
            {"subscribeCalls", std::move(subscribes)}};
}

}  // namespace qorcc::wire
