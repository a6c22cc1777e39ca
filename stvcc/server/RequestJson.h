#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "stvcc/server/GraphDepth.h"

namespace stvcc::server {

// What reading one request line may cost.
struct RequestLimits {
    // A graph document of the deepest kind the readers take, inside the request object and its
    // "params".
    std::size_t maxDepth = MAX_GRAPH_DEPTH + 2;
    // Bytes of memory the document of a line may take: four times the longest line the server
    // reads. The library's documents take about ten times their text (the server's own graph
    // documents measure 9 to 11), up to some thirty for a text of empty objects, so only lines of
    // several mebibytes meet it, and every line costs at most this beside its text.
    std::size_t maxDocumentBytes = std::size_t{256} << 20;
};
// What one request line reads as.
struct RequestRead {
    enum class Outcome {
        Object,     // `document` holds the request object
        Malformed,  // not JSON, or nested past the limit; `problem` is the parser's description
        Refused,    // JSON, but not a request this server reads; `problem` says why
    };
    Outcome outcome = Outcome::Malformed;
    nlohmann::json document;
    std::string problem;
};

// Reads a request line in one pass, building the document only while the line is an object within
// the memory allowance; past it what was built is dropped and the rest of the line is only checked
// for syntax, so that a line that is no JSON is still told apart from one that is refused. Nesting
// past the limit ends the reading where it is met, as text that cannot be read.
RequestRead readRequestLine(const std::string& line, const RequestLimits& limits = {});

}  // namespace stvcc::server
