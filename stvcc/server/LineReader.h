// Request lines read from a descriptor through one buffer, with a line length limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "stvcc/json/DocumentReader.h"

namespace stvcc::server {

// Reads lines from a descriptor through its own buffer, waiting for input only when the buffer
// holds no complete line: two requests that arrive in one write are both served at once.
// A line longer than the limit is refused once and skipped to its line feed without being kept.
// A long line leaves as the buffer it was read into, never as a copy.
class LineReader {
public:
    // The longest request the server reads: the longest text a document holds (512 MiB), four
    // fifths more than the largest graph the server writes for a program of 65,535 chains.
    static constexpr std::size_t MAX_LINE_BYTES = json::MAX_TEXT_BYTES;

    enum class Status {
        Line,        // `line` holds the next line, without its line feed
        TooLong,     // a line longer than the limit was dropped
        End,         // end of input (or a read error)
        Timeout,     // nothing arrived within the timeout
        WaitFailed,  // waiting for input failed
    };

    struct Next {
        Status status = Status::End;
        std::string line;
    };

    explicit LineReader(int fd, std::size_t maxLineBytes = MAX_LINE_BYTES);

    // The next line; waits at most `timeoutMs` for more input, for ever when it is 0 or less.
    // An interrupted wait is resumed. A last line without a line feed is returned before End.
    Next next(std::int32_t timeoutMs);

private:
    enum class Wait { Readable, Timeout, Failed };
    Wait waitReadable(std::int32_t timeoutMs) const;
    void readMore();
    void dropConsumed();

    int m_fd;
    std::size_t m_maxLineBytes;
    std::string m_buffer;
    std::size_t m_start = 0;    // first byte not yet returned
    std::size_t m_scanned = 0;  // bytes from m_start on that hold no line feed
    bool m_ended = false;
    bool m_skipping = false;  // inside a refused line, up to its line feed
};

}  // namespace stvcc::server
