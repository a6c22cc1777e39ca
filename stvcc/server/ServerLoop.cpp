// The read loop: wait, read a line, answer it.
#include "stvcc/server/ServerLoop.h"

#include <new>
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

    // Built once before the loop, since the limit it names does not change.
    const std::string tooLong =
        "Invalid Request: request line longer than " + std::to_string(LineReader::MAX_LINE_BYTES) + " bytes";
    // Every answer goes out as one line at once; one that finds no memory even for its own text
    // goes out from the stack.
    const auto send = [&out](const auto& makeAnswer) {
        try {
            // The answer is made inside the try and in full before its first byte is written, so a
            // failure while making it leaves no half line on `out` ahead of the substitute answer.
            out << makeAnswer() << '\n' << std::flush;
        } catch (const UnwrittenAnswer& lost) {
            // This exception carries the id of the request, so the client can match the answer. A
            // plain bad_alloc carries none and is answered with -1.
            writeOutOfMemoryAnswer(out, lost.id(), lost.activity());
        } catch (const std::bad_alloc& exhausted) {
            writeOutOfMemoryAnswer(out, -1, activityOf(exhausted, "answering the request"));
        }
    };
    LineReader reader(inputFd);
    for (;;) {
        LineReader::Next next = reader.next(options.idleTimeoutMs);
        // The first three cases answer and go on reading, so one bad line does not end the
        // session. The last three return, and their value tells the caller why serving ended.
        switch (next.status) {
            case LineReader::Status::Line:
                // An empty line gets no answer, not even an error.
                if (next.line.empty()) {
                    continue;
                }
                // The line is moved out, which is fine because `next` is made anew on each turn.
                send([&] { return server.answer(std::move(next.line)); });
                break;
            case LineReader::Status::TooLong: send([&] { return errorAnswer(-1, INVALID_REQUEST, tooLong); }); break;
            case LineReader::Status::OutOfMemory:
                send([] { return outOfMemoryAnswer(-1, "reading the request line"); });
                break;
            case LineReader::Status::End: log << LOG_PREFIX << "Server stopped\n"; return 0;
            case LineReader::Status::Timeout: log << LOG_PREFIX << "Idle timeout, shutting down\n"; return 1;
            case LineReader::Status::WaitFailed: log << LOG_PREFIX << "poll() error\n"; return 2;
        }
    }
}

}  // namespace stvcc::server
