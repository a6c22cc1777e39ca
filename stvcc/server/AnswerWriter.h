// How every answer of the server is written: one compact line, members in byte order.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "stvcc/OutOfMemory.h"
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

// Memory ran out before the answer to request `id` (-1 when its id is not known) could even be
// made; the read loop writes it with writeOutOfMemoryAnswer, which needs none.
class UnwrittenAnswer : public OutOfMemory {
public:
    UnwrittenAnswer(int id, const char* activity) noexcept : OutOfMemory(activity), m_id(id) {}
    int id() const noexcept { return m_id; }

private:
    int m_id;
};

// The -32603 answer "out of memory while <activity>". `activity` is one of the program's own texts
// (letters, blanks and apostrophes), never a request's. Throws UnwrittenAnswer when even this
// text finds no memory.
std::string outOfMemoryAnswer(int id, const char* activity);
// The same answer and its line feed, formatted on the stack and written to `out` at once.
void writeOutOfMemoryAnswer(std::ostream& out, int id, const char* activity) noexcept;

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
