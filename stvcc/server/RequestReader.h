// A request line read into its document and its envelope checked.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "stvcc/json/Document.h"

namespace stvcc::server {

// How deep a graph document may nest: the editor graph nests one level of bodies per structured
// statement, and programs nest at most 200 statements. A request holds its graph two levels down
// (the request object, its "params"), so the request is read to two levels more.
inline constexpr std::size_t MAX_GRAPH_DEPTH = 1000;
inline constexpr std::size_t MAX_REQUEST_DEPTH = MAX_GRAPH_DEPTH + 2;
// The memory a request's document may take beside its line, per byte of the line (never less
// than a mebibyte): the editor graphs the server writes take 1.1 to 1.3, at any size, the densest
// graph of the corpus 1.34. With the line itself and what the allocator keeps of the buffer the
// line grew in (a few tenths of the line), a refused line costs less than three times its length.
inline constexpr double REQUEST_BYTES_PER_LINE_BYTE = 1.6;

// A request whose envelope holds: its id, its method and its "params" (an empty object when
// absent), all read from `document`.
struct Request {
    int id = -1;
    std::string_view method;
    json::Value params;
    json::Document document;
};

// A request, or the error that answers the line: its code, its message and the id to answer
// with (-1 while the request's id has not been read).
struct RequestRead {
    std::optional<Request> request;
    int id = -1;
    int code = 0;
    std::string message;
};

// Reads the line and checks the envelope in order: JSON (-32700), an object, "jsonrpc" "2.0",
// an "id" that is a number or boolean within 32 bits, a "method" string (-32600), a "source"
// parameter that is a string when present (-32602). A request that names a usable id gets it back
// on every refusal after reading, the version check and the memory refusals included: a document
// past its budget (-32600) and one that found no memory to be built in (-32603).
RequestRead readRequest(std::string line);

}  // namespace stvcc::server
