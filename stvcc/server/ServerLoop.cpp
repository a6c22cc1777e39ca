// The read loop: wait, read a line, answer it.
#include "stvcc/server/ServerLoop.h"

#include <ostream>

#include "stvcc/server/AnswerWriter.h"
#include "stvcc/server/LineReader.h"
#include "stvcc/server/ServerLog.h"
#include "stvcc/server/ServiceRecords.h"

namespace stvcc::server {

int serve(JsonRpcServer& server, const RunOptions& options, int inputFd, std::ostream& out, std::ostream& log) {
    log << LOG_PREFIX << "Starting JSON-RPC server (protocol " << ServerIdentity{}.protocolVersion << ")";
    if (options.idleTimeoutMs > 0) {
        log << " [idle timeout: " << options.idleTimeoutMs << "ms]";
    }
    log << "\n";

    const std::string tooLong =
        "Invalid Request: request line longer than " + std::to_string(LineReader::MAX_LINE_BYTES) + " bytes";
    LineReader reader(inputFd);
    for (;;) {
        LineReader::Next next = reader.next(options.idleTimeoutMs);
        switch (next.status) {
            case LineReader::Status::Line:
                if (next.line.empty()) {
                    continue;
                }
                out << server.answer(std::move(next.line)) << '\n' << std::flush;
                break;
            case LineReader::Status::TooLong: out << errorAnswer(-1, INVALID_REQUEST, tooLong) << '\n' << std::flush; break;
            case LineReader::Status::End: log << LOG_PREFIX << "Server stopped\n"; return 0;
            case LineReader::Status::Timeout: log << LOG_PREFIX << "Idle timeout, shutting down\n"; return 1;
            case LineReader::Status::WaitFailed: log << LOG_PREFIX << "poll() error\n"; return 2;
        }
    }
}

}  // namespace stvcc::server
