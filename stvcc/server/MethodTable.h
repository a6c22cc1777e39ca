#pragma once

#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace stvcc::server {

class JsonRpcServer;

// Which "format" values a method accepts; the envelope refuses the others before dispatch.
enum class FormatRule {
    Ignored,       // the method does not read "format"
    TwcOrTws,      // methods that read a program: "twc" or "tws"
    TwcOnly,       // methods that print program text
};

// Runs one method for a request id and its "params" (an object when `readsParams`), returning
// the complete response text.
using MethodHandler = std::string (*)(JsonRpcServer& server, int id, const nlohmann::json& params);

struct MethodEntry {
    std::string_view name;
    // Methods that read members of "params" refuse params that are not an object.
    bool readsParams;
    FormatRule format;
    MethodHandler handler;
};

// The methods the server answers, matched by exact name; any other name is "Method not found".
std::span<const MethodEntry> methodTable();
const MethodEntry* findMethod(std::string_view name);

}  // namespace stvcc::server
