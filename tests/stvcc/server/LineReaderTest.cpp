// The line reader over a real pipe: lines across reads, the length limit, timeouts and lack of memory.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "stvcc/server/LineReader.h"

namespace stvcc::server {
namespace {

using Status = LineReader::Status;

// A pipe whose write end the test holds: the reader sees exactly what was written so far.
class Pipe {
public:
    Pipe() { EXPECT_EQ(pipe(m_ends), 0); }
    ~Pipe() {
        close(m_ends[0]);
        closeWriter();
    }
    int reader() const { return m_ends[0]; }
    void write(const std::string& text) const { ASSERT_EQ(::write(m_ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size())); }
    void closeWriter() {
        if (m_ends[1] >= 0) {
            close(m_ends[1]);
            m_ends[1] = -1;
        }
    }

private:
    int m_ends[2] = {-1, -1};
};

// Status and line of each read, as one text: "line:a timeout".
std::string readAll(LineReader& reader, int reads, std::int32_t timeoutMs = 50) {
    std::string seen;
    for (int index = 0; index < reads; ++index) {
        const LineReader::Next next = reader.next(timeoutMs);
        if (!seen.empty()) seen += ' ';
        switch (next.status) {
            case Status::Line: seen += "line:" + next.line; break;
            case Status::TooLong: seen += "too-long"; break;
            case Status::End: seen += "end"; break;
            case Status::Timeout: seen += "timeout"; break;
            case Status::WaitFailed: seen += "wait-failed"; break;
            case Status::OutOfMemory: seen += "out-of-memory"; break;
        }
    }
    return seen;
}

TEST(LineReader, LinesAlreadyBufferedAreReturnedWithoutWaiting) {
    Pipe input;
    LineReader reader(input.reader());
    input.write("first\nsecond\n\nthird");
    // The writer stays open: only after the buffered lines does a wait time out.
    EXPECT_EQ(readAll(reader, 4), "line:first line:second line: timeout");
    input.write(" part\n");
    input.closeWriter();
    EXPECT_EQ(readAll(reader, 2), "line:third part end");
}

TEST(LineReader, ALastLineWithoutLineFeedComesBeforeTheEnd) {
    Pipe input;
    LineReader reader(input.reader());
    input.write("{\"id\":1}\r");
    input.closeWriter();
    EXPECT_EQ(readAll(reader, 3), "line:{\"id\":1}\r end end");
}

TEST(LineReader, ALineOverTheLimitIsRefusedOnceAndSkippedToItsEnd) {
    {
        Pipe input;
        LineReader reader(input.reader(), 8);
        input.write("0123456789\nok\n01234567\n");
        EXPECT_EQ(readAll(reader, 4), "too-long line:ok line:01234567 timeout");
    }
    // Refused as soon as it outgrows the limit; nothing of it is kept while its end is sought.
    Pipe input;
    LineReader reader(input.reader(), 8);
    input.write("0123456789");
    EXPECT_EQ(readAll(reader, 1), "too-long");
    input.write("abcdef");
    EXPECT_EQ(readAll(reader, 1), "timeout");
    input.write("ghi\nok\n");
    EXPECT_EQ(readAll(reader, 2), "line:ok timeout");
    input.write("0123456789abc");
    input.closeWriter();
    EXPECT_EQ(readAll(reader, 2), "too-long end");
}

void ignoreSignal(int) {}

// Sends SIGALRM after `firstUs` and then every `everyUs` (0: once), with a handler installed
// without SA_RESTART, so that a wait in progress fails with EINTR; undone at the end of the scope.
class AlarmSignals {
public:
    AlarmSignals(long firstUs, long everyUs) {
        struct sigaction action {};
        action.sa_handler = ignoreSignal;
        EXPECT_EQ(sigaction(SIGALRM, &action, &m_previous), 0);
        const itimerval interval{{0, everyUs}, {0, firstUs}};
        EXPECT_EQ(setitimer(ITIMER_REAL, &interval, nullptr), 0);
    }
    ~AlarmSignals() {
        const itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &m_previous, nullptr);
    }

private:
    struct sigaction m_previous {};
};

TEST(LineReader, AnInterruptedWaitIsResumed) {
    Pipe input;
    LineReader reader(input.reader());
    LineReader::Next next;
    {
        AlarmSignals alarm(20000, 0);
        std::thread writer([&input] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            input.write("late\n");
        });
        next = reader.next(0);
        writer.join();
    }
    EXPECT_EQ(next.status, Status::Line);
    EXPECT_EQ(next.line, "late");
}

TEST(LineReader, AnInterruptedTimedWaitKeepsItsDeadline) {
    Pipe input;
    LineReader reader(input.reader());
    AlarmSignals alarm(10000, 10000);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(reader.next(100).status, Status::Timeout);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

}  // namespace
}  // namespace stvcc::server
