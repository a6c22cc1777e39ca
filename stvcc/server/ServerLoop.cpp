#include <unistd.h>

#include <iostream>

#include "stvcc/server/JsonRpcServer.h"
#include "stvcc/server/LineReader.h"

namespace stvcc::server {

namespace {

constexpr const char* LOG_PREFIX = "[stvcc-server] ";
constexpr int INVALID_REQUEST = -32600;

std::string tooLongMessage() {
    std::string message = "Invalid Request: request line longer than ";
    message += std::to_string(LineReader::MAX_LINE_BYTES);
    message += " bytes";
    return message;
}

}  // namespace

int JsonRpcServer::run(const RunOptions& options) { return serve(options, STDIN_FILENO, std::cout); }

int JsonRpcServer::serve(const RunOptions& options, int inputFd, std::ostream& out) {
    m_log << LOG_PREFIX << "Starting JSON-RPC server (protocol " << m_capabilities.protocolVersion << ")";
    if (options.idleTimeoutMs > 0) {
        m_log << " [idle timeout: " << options.idleTimeoutMs << "ms]";
    }
    m_log << "\n";

    LineReader reader(inputFd);
    for (;;) {
        LineReader::Next next = reader.next(options.idleTimeoutMs);
        switch (next.status) {
            case LineReader::Status::Line:
                if (next.line.empty()) {
                    continue;
                }
                out << processRequest(next.line) << '\n' << std::flush;
                break;
            case LineReader::Status::TooLong:
                out << makeErrorResponse(-1, INVALID_REQUEST, tooLongMessage()) << '\n' << std::flush;
                break;
            case LineReader::Status::End: m_log << LOG_PREFIX << "Server stopped\n"; return 0;
            case LineReader::Status::Timeout: m_log << LOG_PREFIX << "Idle timeout, shutting down\n"; return 1;
            case LineReader::Status::WaitFailed: m_log << LOG_PREFIX << "poll() error\n"; return 2;
        }
    }
}

}  // namespace stvcc::server
