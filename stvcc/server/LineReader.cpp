// Request lines read from a descriptor: buffering, the length limit and skipping an over-long line.
#include "stvcc/server/LineReader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace stvcc::server {

namespace {

constexpr std::size_t READ_CHUNK = 64 * 1024;
// Consumed bytes are moved out of the buffer once they are this many.
constexpr std::size_t COMPACT_AFTER = 1024 * 1024;
// A line this long that starts the buffer is handed over with it rather than copied.
constexpr std::size_t HAND_OVER_AT = 1024 * 1024;

}  // namespace

LineReader::LineReader(int fd, std::size_t maxLineBytes) : m_fd(fd), m_maxLineBytes(maxLineBytes) {}

LineReader::Next LineReader::next(std::int32_t timeoutMs) {
    for (;;) {
        const std::size_t from = m_start + m_scanned;
        const std::size_t feed = m_buffer.find('\n', from);
        if (feed != std::string::npos) {
            const std::size_t length = feed - m_start;
            Next found;
            const bool refused = m_skipping || length > m_maxLineBytes;
            const bool wasSkipping = m_skipping;
            m_skipping = false;
            found.status = refused ? Status::TooLong : Status::Line;
            if (!refused && m_start == 0 && length >= HAND_OVER_AT) {
                // The line takes the buffer itself; the little read past it starts a new one.
                std::string rest = m_buffer.substr(feed + 1);
                m_buffer.resize(length);
                found.line = std::move(m_buffer);
                m_buffer = std::move(rest);
                m_start = 0;
                m_scanned = 0;
                return found;
            }
            if (!refused) {
                found.line.assign(m_buffer, m_start, length);
            }
            m_start = feed + 1;
            m_scanned = 0;
            dropConsumed();
            if (wasSkipping) {
                continue;  // the refusal was already answered when the line outgrew the limit
            }
            return found;
        }
        m_scanned = m_buffer.size() - m_start;
        if (m_skipping) {
            // Nothing of a refused line is kept while its end is sought.
            m_buffer.clear();
            m_start = 0;
            m_scanned = 0;
        } else if (m_scanned > m_maxLineBytes) {
            m_skipping = true;
            m_buffer.clear();
            m_start = 0;
            m_scanned = 0;
            return Next{Status::TooLong, {}};
        }
        if (m_ended) {
            if (m_buffer.size() > m_start) {
                Next last{Status::Line, m_start == 0 ? std::move(m_buffer) : m_buffer.substr(m_start)};
                m_buffer.clear();
                m_start = 0;
                m_scanned = 0;
                return last;
            }
            return Next{Status::End, {}};
        }
        switch (waitReadable(timeoutMs)) {
            case Wait::Timeout: return Next{Status::Timeout, {}};
            case Wait::Failed: return Next{Status::WaitFailed, {}};
            case Wait::Readable: readMore(); break;
        }
    }
}

LineReader::Wait LineReader::waitReadable(std::int32_t timeoutMs) const {
    using Clock = std::chrono::steady_clock;
    const bool forever = timeoutMs <= 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
    for (;;) {
        int remaining = -1;
        if (!forever) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            remaining = left > 0 ? static_cast<int>(left) : 0;
        }
        pollfd watched{m_fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, remaining);
        if (ready > 0) {
            // Hang-up and errors count as readable: the read that follows sees the end.
            return Wait::Readable;
        }
        if (ready == 0) {
            return Wait::Timeout;
        }
        if (errno != EINTR) {
            return Wait::Failed;
        }
    }
}

void LineReader::readMore() {
    const std::size_t had = m_buffer.size();
    m_buffer.resize(had + READ_CHUNK);
    ssize_t got = -1;
    do {
        got = ::read(m_fd, m_buffer.data() + had, READ_CHUNK);
    } while (got < 0 && errno == EINTR);
    if (got > 0) {
        m_buffer.resize(had + static_cast<std::size_t>(got));
        return;
    }
    m_buffer.resize(had);
    // A non-blocking descriptor with nothing after all waits again; a read error ends the input
    // like its end does.
    if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
        m_ended = true;
    }
}

void LineReader::dropConsumed() {
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    } else if (m_start >= COMPACT_AFTER) {
        m_buffer.erase(0, m_start);
        m_start = 0;
    }
}

}  // namespace stvcc::server
