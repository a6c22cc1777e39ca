// What the extract scan finds in main.p: handlers with their parameters, event emits and subscriptions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qorcc::domain {

enum class HandlerKeyword : std::uint32_t {
    Public = 0,
    Event = 1,
};

enum class ParamType : std::uint32_t {
    Cell = 0,
    Array = 1,
    Float = 2,
    Fixed = 3,
};

// The bytes between the parentheses of a handler's head in main.p: `byteStart` follows "(",
// `byteEnd` is the offset of ")"; the lines are those of the two parentheses. All zero when the
// list was not found.
struct ParamListSpan {
    std::uint32_t byteStart = 0;
    std::uint32_t byteEnd = 0;
    std::uint32_t startLine = 0;
    std::uint32_t endLine = 0;

    bool operator==(const ParamListSpan&) const = default;
};

// A found list always starts after its "(", so never at offset 0.
inline bool isLocated(const ParamListSpan& span) {
    return span.byteStart != 0;
}

struct ScannedParam {
    std::string name;
    ParamType type = ParamType::Cell;

    bool operator==(const ScannedParam&) const = default;
};

// A public or event function of main.p.
struct PublicFunction {
    std::string name;
    std::uint32_t line = 0;
    ParamListSpan paramListSpan;
    std::vector<ScannedParam> params;
    HandlerKeyword keyword = HandlerKeyword::Public;

    bool operator==(const PublicFunction&) const = default;
};

struct EmitEventCall {
    std::string topic;
    std::uint32_t line = 0;
    std::uint32_t argCount = 0;

    bool operator==(const EmitEventCall&) const = default;
};

struct SubscribeCall {
    std::string path;
    std::string function;
    std::uint32_t line = 0;

    bool operator==(const SubscribeCall&) const = default;
};

// What the compiler worker's extract pass found in main.p, in the order it reported it.
struct ScriptSymbols {
    std::vector<PublicFunction> publicFunctions;
    std::vector<EmitEventCall> emitEventCalls;
    std::vector<SubscribeCall> subscribeCalls;

    bool operator==(const ScriptSymbols&) const = default;
};

}  // namespace qorcc::domain
