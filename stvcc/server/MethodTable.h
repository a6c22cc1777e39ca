// The methods the server answers: each reads its parameters and writes its service's record.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "stvcc/json/Document.h"
#include "stvcc/server/EditorService.h"

namespace stvcc::server {

// Which "format" values a method accepts; the others are refused before dispatch.
enum class FormatRule {
    Ignored,   // the method does not read "format"
    TwcOrTws,  // methods that read a program: "twc" or "tws"
    TwcOnly,   // methods that print program text
};

// Runs one method for a request id and its "params" (an object when `readsParams`), returning
// the complete answer text.
using MethodHandler = std::string (*)(EditorService& service, int id, const json::Value& params);

struct MethodEntry {
    std::string_view name;
    // What an answer says the server was doing when memory ran out inside the method.
    const char* activity;
    // Methods that read members of "params" refuse params that are not an object.
    bool readsParams;
    FormatRule format;
    MethodHandler handler;
};

// The methods the server answers, matched by exact name; any other name is "Method not found".
const MethodEntry* findMethod(std::string_view name);
// The names of the table, in its order: the commands "initialize" announces.
std::span<const std::string_view> methodNames();

}  // namespace stvcc::server
