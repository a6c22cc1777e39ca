// Runs a child process on pipes in a group of its own, under wall, silence and output limits.
#include "qorcc/infrastructure/StdProcessSpawner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

extern char** environ;

namespace qorcc::infrastructure {

namespace {

using ports::ProcessSpawnError;
using ports::SpawnOutcome;
using ports::SpawnRequest;
using ports::SpawnResult;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 4096;
// Without a process descriptor to wait on, the loop looks for the child's end this often.
constexpr int kReapCheckMs = 20;

std::string systemText(int error) {
    return std::system_category().message(error);
}

[[noreturn]] void raiseSystem(const std::string& call, int error) {
    throw ProcessSpawnError(ProcessSpawnError::kSystemCallFailed, call + ": " + systemText(error));
}

std::int64_t millisSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// One open descriptor, closed when dropped.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Descriptor() { close(); }

    int get() const { return fd_; }
    bool open() const { return fd_ >= 0; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// A pipe whose ends are not inherited by other children and never sit on descriptors 0 to 2,
// which the child's own standard streams take.
class Pipe {
public:
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) raiseSystem("pipe()", errno);
        readEnd_ = Descriptor(liftAboveStandardStreams(fds[0]));
        writeEnd_ = Descriptor(liftAboveStandardStreams(fds[1]));
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    Descriptor& readEnd() { return readEnd_; }
    Descriptor& writeEnd() { return writeEnd_; }

private:
    static int liftAboveStandardStreams(int fd) {
        if (fd > STDERR_FILENO) return fd;
        const int lifted = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        const int error = errno;
        ::close(fd);
        if (lifted < 0) raiseSystem("pipe()", error);
        return lifted;
    }

    Descriptor readEnd_;
    Descriptor writeEnd_;
};

void setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) raiseSystem("fcntl(F_GETFL)", errno);
    if (::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) raiseSystem("fcntl(F_SETFL,O_NONBLOCK)", errno);
}

// Kills the child's group; when the group is not there (yet), the child itself.
void killGroup(pid_t pid) {
    if (::kill(-pid, SIGKILL) != 0) ::kill(pid, SIGKILL);
}

// Waits for the child; false when, with WNOHANG, it has not ended.
bool reapChild(pid_t pid, int options, int& status) {
    for (;;) {
        const pid_t reaped = ::waitpid(pid, &status, options);
        if (reaped == pid) return true;
        if (reaped == 0) return false;
        if (errno != EINTR) return true;  // nothing left to wait for
    }
}

// Kills and reaps the child on every way out that did not reap it.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (!reaped_) killAndReap();
    }

    pid_t pid() const { return pid_; }
    bool reaped() const { return reaped_; }

    bool tryReap() {
        reaped_ = reapChild(pid_, WNOHANG, status_);
        return reaped_;
    }
    void killAndReap() {
        killGroup(pid_);
        reapChild(pid_, 0, status_);
        reaped_ = true;
    }
    int status() const { return status_; }

private:
    pid_t pid_;
    bool reaped_ = false;
    int status_ = 0;
};

// A write to a reader that has gone fails with EPIPE instead of ending the process: the signal
// is held back on this thread for the write and a signal it raised is taken off again.
ssize_t writeWithoutBrokenPipeSignal(int fd, const std::uint8_t* data, std::size_t size) {
    sigset_t brokenPipe;
    sigset_t previous;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, &previous);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    const ssize_t written = ::write(fd, data, size);
    const int error = errno;
    if (written < 0 && error == EPIPE && !alreadyPending) {
        const timespec noWait{0, 0};
        while (sigtimedwait(&brokenPipe, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

enum class ReadEnd { Data, Finished, Nothing };

// One read of at most a chunk; a stream at its end or in error is closed and leaves the poll set.
ReadEnd readOnce(Descriptor& from, std::vector<std::uint8_t>& into) {
    std::uint8_t chunk[kReadChunk];
    const ssize_t count = ::read(from.get(), chunk, sizeof chunk);
    if (count > 0) {
        into.insert(into.end(), chunk, chunk + count);
        return ReadEnd::Data;
    }
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return ReadEnd::Nothing;
    from.close();
    return ReadEnd::Finished;
}

void drain(Descriptor& from, std::vector<std::uint8_t>& into, std::uint64_t limit) {
    while (from.open() && into.size() <= limit && readOnce(from, into) == ReadEnd::Data) {
    }
}

// The child's environment: the inherited entries the request does not name, then the request's.
std::vector<std::string> childEnvironment(const SpawnRequest& request) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (!request.env.contains(text.substr(0, text.find('=')))) entries.push_back(text);
    }
    for (const auto& [name, value] : request.env) entries.push_back(name + "=" + value);
    return entries;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

void closeInheritedDescriptors() {
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, STDERR_FILENO + 1, UINT_MAX, 0) == 0) return;
#endif
    const long limit = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
    for (int fd = STDERR_FILENO + 1; fd < limit; ++fd) ::close(fd);
}

// The child's side: only async-signal-safe calls between fork and exec.
[[noreturn]] void runChild(const char* executable, char* const* argv, char* const* envp, const char* workingDir,
                           int input, int output, int error) {
    ::setpgid(0, 0);
    // qorcc ignores SIGXFSZ for its own writes; the worker starts with the default, as from a shell.
    ::signal(SIGXFSZ, SIG_DFL);
    if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 || ::dup2(error, STDERR_FILENO) < 0) {
        ::_exit(127);
    }
    closeInheritedDescriptors();
    if (workingDir != nullptr && ::chdir(workingDir) != 0) ::_exit(127);
    ::execve(executable, argv, envp);
    ::_exit(127);
}

// A descriptor that becomes readable when the child ends, or none where the system has no such thing.
Descriptor processDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return Descriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
    (void)pid;
    return Descriptor();
#endif
}

}  // namespace

SpawnResult StdProcessSpawner::runOnce(const SpawnRequest& request) {
    std::error_code statusError;
    const auto status = std::filesystem::status(request.executable, statusError);
    if (statusError || !std::filesystem::exists(status)) {
        throw ProcessSpawnError(ProcessSpawnError::kExecutableNotFound,
                                "executable not found: " + request.executable.string());
    }

    // Everything the child needs is built before fork.
    std::string executable = request.executable.string();
    std::vector<std::string> argvTexts{executable};
    argvTexts.insert(argvTexts.end(), request.args.begin(), request.args.end());
    std::vector<std::string> envTexts = childEnvironment(request);
    std::vector<char*> argv = pointersTo(argvTexts);
    std::vector<char*> envp = pointersTo(envTexts);
    const std::string workingDir = request.workingDir ? request.workingDir->string() : std::string();

    Pipe input;
    Pipe output;
    Pipe errors;
    const Clock::time_point start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) raiseSystem("fork()", errno);
    if (pid == 0) {
        runChild(executable.c_str(), argv.data(), envp.data(), request.workingDir ? workingDir.c_str() : nullptr,
                 input.readEnd().get(), output.writeEnd().get(), errors.writeEnd().get());
    }
    Child child(pid);
    // Set here as well as in the child, so the group exists whichever of the two runs first.
    ::setpgid(pid, pid);
    input.readEnd().close();
    output.writeEnd().close();
    errors.writeEnd().close();
    Descriptor& out = output.readEnd();
    Descriptor& err = errors.readEnd();
    Descriptor& in = input.writeEnd();
    setNonBlocking(out.get());
    setNonBlocking(err.get());
    setNonBlocking(in.get());
    const Descriptor ended = processDescriptor(pid);

    SpawnResult result;
    bool inputDone = request.stdinBytes.empty();
    if (inputDone) in.close();
    std::size_t written = 0;
    Clock::time_point lastProgress = start;

    const auto endByLimit = [&](SpawnOutcome outcome, std::int64_t durationMs) {
        child.killAndReap();
        result.outcome = outcome;
        result.durationMs = durationMs;
        return result;
    };

    std::int64_t elapsed = millisSince(start);
    while (elapsed < request.wallTimeoutMs) {
        const std::int64_t remainingIdle = request.idleTimeoutMs - millisSince(lastProgress);
        if (remainingIdle <= 0) return endByLimit(SpawnOutcome::IdleTimeout, elapsed);
        std::int64_t timeout = std::min(request.wallTimeoutMs - elapsed, remainingIdle);
        if (!ended.open()) timeout = std::min<std::int64_t>(timeout, kReapCheckMs);
        timeout = std::clamp<std::int64_t>(timeout, 1, INT_MAX);

        // Streams at their end have left the set, so a child that closed them cannot make poll spin.
        pollfd entries[4];
        nfds_t count = 0;
        const auto add = [&](const Descriptor& fd, short events) -> pollfd* {
            if (!fd.open()) return nullptr;
            entries[count] = pollfd{fd.get(), events, 0};
            return &entries[count++];
        };
        const pollfd* outEntry = add(out, POLLIN);
        const pollfd* errEntry = add(err, POLLIN);
        const pollfd* inEntry = inputDone ? nullptr : add(in, POLLOUT);
        add(ended, POLLIN);

        const int ready = ::poll(entries, count, static_cast<int>(timeout));
        if (ready < 0 && errno != EINTR) {
            const int error = errno;
            child.killAndReap();
            raiseSystem("poll()", error);
        }
        if (ready > 0) {
            bool progress = false;
            constexpr short kReadable = POLLIN | POLLERR | POLLHUP;
            for (auto [entry, fd, bytes] : {std::tuple{outEntry, &out, &result.stdoutBytes},
                                            std::tuple{errEntry, &err, &result.stderrBytes}}) {
                if (entry == nullptr || (entry->revents & kReadable) == 0) continue;
                if (readOnce(*fd, *bytes) != ReadEnd::Data) continue;
                progress = true;
                if (bytes->size() > request.outputLimitBytes) {
                    return endByLimit(SpawnOutcome::OutputLimit, millisSince(start));
                }
            }
            if (inEntry != nullptr && (inEntry->revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
                const std::size_t remaining = request.stdinBytes.size() - written;
                const ssize_t sent = writeWithoutBrokenPipeSignal(in.get(), request.stdinBytes.data() + written, remaining);
                if (sent > 0) {
                    written += static_cast<std::size_t>(sent);
                    progress = true;
                } else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                    written = request.stdinBytes.size();  // the child no longer reads; stop feeding it
                }
                if (written == request.stdinBytes.size()) {
                    in.close();
                    inputDone = true;
                }
            }
            if (progress) lastProgress = Clock::now();
        }
        if (child.tryReap()) {
            const int status = child.status();
            if (WIFSIGNALED(status)) {
                result.outcome = SpawnOutcome::Signalled;
                result.signal = WTERMSIG(status);
            } else {
                result.outcome = SpawnOutcome::Exited;
                result.exitCode = WEXITSTATUS(status);
            }
            drain(out, result.stdoutBytes, request.outputLimitBytes);
            drain(err, result.stderrBytes, request.outputLimitBytes);
            result.durationMs = millisSince(start);
            return result;
        }
        elapsed = millisSince(start);
    }
    return endByLimit(SpawnOutcome::WallTimeout, elapsed);
}

}  // namespace qorcc::infrastructure
