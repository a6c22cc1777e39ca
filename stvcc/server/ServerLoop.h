// The server's read loop over its input and output.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "stvcc/server/JsonRpcServer.h"

namespace stvcc::server {

struct RunOptions {
    // Milliseconds without input after which the loop gives up; 0 or less waits for ever.
    std::int32_t idleTimeoutMs = 0;
};

// Serves the lines of `inputFd`, one answer line per non-empty request line on `out`, flushed at
// once; logs its life cycle on `log`. 0 at the end of input, 1 after the idle timeout, 2 when
// waiting for input fails.
int serve(JsonRpcServer& server, const RunOptions& options, int inputFd, std::ostream& out, std::ostream& log);

}  // namespace stvcc::server
