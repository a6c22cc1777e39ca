// How every answer of the server is written: one compact line, members in byte order.
#pragma once

#include <string>
#include <string_view>

#include "stvcc/json/JsonWriter.h"

namespace stvcc::server {

// The JSON-RPC error codes the server answers with.
inline constexpr int PARSE_ERROR = -32700;
inline constexpr int INVALID_REQUEST = -32600;
inline constexpr int METHOD_NOT_FOUND = -32601;
inline constexpr int INVALID_PARAMS = -32602;
inline constexpr int INTERNAL_ERROR = -32603;

// {"error":{"code":…,"message":…},"id":…,"jsonrpc":"2.0"}
std::string errorAnswer(int id, int code, std::string_view message);

// {"id":…,"jsonrpc":"2.0","result":…}, the result written by `writeResult(JsonWriter&)`.
template <typename WriteResult>
std::string resultAnswer(int id, const WriteResult& writeResult) {
    json::JsonWriter out;
    out.beginObject();
    out.key("id");
    out.integer(id);
    out.key("jsonrpc");
    out.string("2.0");
    out.key("result");
    writeResult(out);
    out.endObject();
    return out.take();
}

}  // namespace stvcc::server
