// How the server's log lines on standard error begin.
#pragma once

namespace stvcc::server {

inline constexpr const char* LOG_PREFIX = "[stvcc-server] ";

}  // namespace stvcc::server
