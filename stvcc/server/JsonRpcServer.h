// The editor server's protocol layer: request lines in, answer lines out, JSON at this edge only.
#pragma once

#include <string>

#include "stvcc/server/EditorService.h"

namespace stvcc::server {

// Speaks JSON-RPC 2.0 for the editor service: reads each request line into its document, checks
// the envelope, runs the method and writes its record as the answer. One line in, one answer out,
// whatever the line holds.
class JsonRpcServer {
public:
    explicit JsonRpcServer(EditorService& service) : m_service(service) {}

    // The answer (without line feed) to one non-empty request line. Memory that runs out while
    // the request is served is answered -32603 "out of memory while …" with the request's id;
    // UnwrittenAnswer leaves when even that answer finds no memory.
    std::string answer(std::string line);

private:
    EditorService& m_service;
};

}  // namespace stvcc::server
