// Stand-in for the external compiler worker "qorcc-pawn-worker", for the tests only. It takes
// what qorcc sends (the arguments and the request record on standard input), checks that the two
// agree, compiles the three sources with this repository's own script compiler core and answers
// as qorcc expects: the stack pass prints the size report with its estimate on standard error,
// the emitting pass writes the image to standard output; messages go to standard error, and a
// script with errors ends with status 1.
//
// The sources reach the compiler through its source hook from memory files; nothing is written.
// The compiler's standard includes (float.inc) come from QORCC_WORKER_INCLUDE_DIR.
//
// For the tests of the spawner and of qorcc's handling of a misbehaving worker, the environment
// variable QORCC_TEST_WORKER_MODE makes it fail on request (QORCC_TEST_WORKER_PASS=stack or emit
// limits the mode to that pass):
//   exit=N         read the request, write a line to standard error, exit with status N
//   signal=N       end by signal N
//   empty          read the request and exit 0 without a byte of output
//   flood=N        write N bytes to standard output, exit 0
//   silence        read nothing, write nothing, sleep
//   trickle=MS     write one byte to standard output every MS milliseconds, forever
//   ignore-stdin   write "ignored" to standard output and exit 0 without reading
//   close-pipes    close the three standard streams and sleep
//   grandchild     start a process that sleeps holding the pipes, print its id, sleep
//   orphan         start a process that holds the pipes for two seconds, exit 0 at once
//   echo           copy standard input to standard output
//   env            print the environment, one entry per line
//   pwd            print the working directory
//   fds            print the open descriptors, one per line
//   stderr=TEXT    read the request, write TEXT to standard error, exit 0
//   stdout=TEXT    read the request, write TEXT to standard output, exit 0
//
// The extract pass answers with the manifest of tests/qorcc/worker/ScriptScan.h on standard output
// and the compiler's messages on standard error; it exits 0 whenever it wrote a manifest. Every
// pass compiles the dialect's `event` handlers as public functions.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "stvcc/pawn/CompileJob.h"
#include "tests/qorcc/worker/ScriptScan.h"
#include "tests/qorcc/worker/WorkerRequestReader.h"

extern char** environ;

namespace {

struct Arguments {
    std::string pass;
    std::optional<std::uint32_t> finalStack;
    std::vector<std::string> defines;
    std::string sourceName;
};

void writeAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

void writeText(int fd, const std::string& text) {
    writeAll(fd, text.data(), text.size());
}

std::vector<std::uint8_t> readAll(int fd) {
    std::vector<std::uint8_t> bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return bytes;
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
}

[[noreturn]] void refuse(const std::string& reason) {
    writeText(STDERR_FILENO, "qorcc-pawn-worker: bad request: " + reason + "\n");
    std::exit(2);
}

[[noreturn]] void sleepForever() {
    for (;;) ::pause();
}

Arguments parseArguments(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&](const char* prefix) -> std::optional<std::string> {
            if (arg.rfind(prefix, 0) != 0) return std::nullopt;
            return arg.substr(std::strlen(prefix));
        };
        if (auto pass = value("--pass=")) {
            arguments.pass = *pass;
        } else if (auto stack = value("--final-stack=")) {
            arguments.finalStack = static_cast<std::uint32_t>(std::stoul(*stack));
        } else if (auto define = value("--define=")) {
            arguments.defines.push_back(*define);
        } else if (auto name = value("--source-name=")) {
            arguments.sourceName = *name;
        } else {
            refuse("unknown argument " + arg);
        }
    }
    return arguments;
}

// The record must say what the arguments say.
void checkAgreement(const Arguments& arguments, const qorcctest::DecodedRequest& request) {
    const int kind = arguments.pass == "stack" ? 0 : arguments.pass == "emit" ? 1 : arguments.pass == "extract" ? 2 : -1;
    if (kind < 0) refuse("unknown pass " + arguments.pass);
    if (request.version != 1) refuse("format version " + std::to_string(request.version));
    if (request.kind != kind) refuse("kind " + std::to_string(request.kind) + " for --pass=" + arguments.pass);
    if (request.reserved1 != 0 || request.reserved2 != 0) refuse("reserved bytes are not zero");
    if (arguments.finalStack.has_value() != (kind == 1)) refuse("--final-stack belongs to the emitting pass alone");
    if (request.finalStackCells != arguments.finalStack.value_or(0)) refuse("final stack differs from --final-stack");
    if (request.defines != arguments.defines) refuse("defines differ from --define");
    if (request.sourceName != arguments.sourceName || request.sourceName.empty()) {
        refuse("source name differs from --source-name");
    }
}

// A memory file holding one source, opened by the compiler through its /proc name.
class MemorySource {
public:
    MemorySource(const std::string& name, const std::string& text) : fd_(::memfd_create(name.c_str(), MFD_CLOEXEC)) {
        if (fd_ < 0) refuse("memfd_create failed");
        writeAll(fd_, text.data(), text.size());
    }
    ~MemorySource() { ::close(fd_); }
    MemorySource(const MemorySource&) = delete;
    MemorySource& operator=(const MemorySource&) = delete;

    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct Compiled {
    int code = -1;
    std::string messages;
    std::string log;
    std::vector<unsigned char> image;
};

Compiled compile(const qorcctest::DecodedRequest& request, std::uint32_t stackCells) {
    const MemorySource main(request.sourceName, request.mainSource);
    const MemorySource projectInc("project.inc", request.projectInc);
    const MemorySource natives("tw_natives.inc", request.nativesInc);
    stvcc::pawn::CompileJob job;
    job.rewrite = [&](const std::string& path) -> std::optional<std::string> {
        const std::string name = baseName(path);
        if (name == request.sourceName) return main.path();
        if (name == "project.inc") return projectInc.path();
        if (name == "tw_natives.inc") return natives.path();
        return std::nullopt;
    };
    // The core needs at least 33 cells; a define without a value is defined as 1.
    job.arguments = {"qorcc-pawn-worker", request.sourceName, "-p", "-O3", "-d0", "-v2",
                     "-S=" + std::to_string(std::max<std::uint32_t>(stackCells, 33)),
                     std::string("-i") + QORCC_WORKER_INCLUDE_DIR};
    for (const std::string& define : request.defines) {
        job.arguments.push_back(define.find('=') == std::string::npos ? define + "=1" : define);
    }
    const stvcc::pawn::CompileRun run = stvcc::pawn::runCompileJob(job);
    Compiled compiled;
    compiled.code = run.status;
    compiled.messages = run.messages;
    compiled.log = run.log;
    compiled.image = run.image;
    return compiled;
}

// Failure modes for the tests; returns when the mode does not apply to this pass.
void misbehave(const std::string& mode) {
    const auto number = [&](const char* prefix) -> std::optional<long> {
        if (mode.rfind(prefix, 0) != 0) return std::nullopt;
        return std::strtol(mode.c_str() + std::strlen(prefix), nullptr, 10);
    };
    if (auto status = number("exit=")) {
        readAll(STDIN_FILENO);
        writeText(STDERR_FILENO, "qorcc-pawn-worker: failing on request\n");
        std::exit(static_cast<int>(*status));
    }
    if (auto signal = number("signal=")) {
        // The default action, not a sanitizer's report.
        ::signal(static_cast<int>(*signal), SIG_DFL);
        ::raise(static_cast<int>(*signal));
    }
    if (mode == "empty") {
        readAll(STDIN_FILENO);
        std::exit(0);
    }
    if (auto size = number("flood=")) {
        const std::vector<char> block(65536, 'x');
        for (long left = *size; left > 0; left -= static_cast<long>(block.size())) {
            writeAll(STDOUT_FILENO, block.data(), std::min<std::size_t>(block.size(), static_cast<std::size_t>(left)));
        }
        std::exit(0);
    }
    if (mode == "silence") sleepForever();
    if (auto interval = number("trickle=")) {
        for (;;) {
            writeAll(STDOUT_FILENO, ".", 1);
            ::usleep(static_cast<useconds_t>(*interval) * 1000);
        }
    }
    if (mode == "ignore-stdin") {
        writeText(STDOUT_FILENO, "ignored\n");
        std::exit(0);
    }
    if (mode == "close-pipes") {
        ::close(STDIN_FILENO);
        ::close(STDOUT_FILENO);
        ::close(STDERR_FILENO);
        sleepForever();
    }
    if (mode == "grandchild") {
        const pid_t grandchild = ::fork();
        if (grandchild == 0) sleepForever();
        writeText(STDOUT_FILENO, std::to_string(grandchild) + "\n");
        sleepForever();
    }
    if (mode == "orphan") {
        if (::fork() == 0) {
            ::sleep(2);
            std::_Exit(0);
        }
        std::_Exit(0);
    }
    if (mode == "echo") {
        const std::vector<std::uint8_t> input = readAll(STDIN_FILENO);
        writeAll(STDOUT_FILENO, input.data(), input.size());
        std::exit(0);
    }
    if (mode == "env") {
        for (char** entry = environ; *entry != nullptr; ++entry) writeText(STDOUT_FILENO, std::string(*entry) + "\n");
        std::exit(0);
    }
    if (mode == "pwd") {
        char path[4096];
        if (::getcwd(path, sizeof path) != nullptr) writeText(STDOUT_FILENO, std::string(path) + "\n");
        std::exit(0);
    }
    if (mode == "fds") {
        // Each descriptor number tried in turn: listing a folder would open one more.
        for (int fd = 0; fd < 1024; ++fd) {
            if (::fcntl(fd, F_GETFD) >= 0) writeText(STDOUT_FILENO, std::to_string(fd) + "\n");
        }
        std::exit(0);
    }
    if (mode.rfind("stderr=", 0) == 0 || mode.rfind("stdout=", 0) == 0) {
        readAll(STDIN_FILENO);
        writeText(mode[3] == 'e' ? STDERR_FILENO : STDOUT_FILENO, mode.substr(7));
        std::exit(0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Arguments arguments = parseArguments(argc, argv);
    const char* mode = std::getenv("QORCC_TEST_WORKER_MODE");
    const char* modePass = std::getenv("QORCC_TEST_WORKER_PASS");
    if (mode != nullptr && (modePass == nullptr || arguments.pass == modePass)) misbehave(mode);

    std::optional<qorcctest::DecodedRequest> request = qorcctest::decodeRequest(readAll(STDIN_FILENO));
    if (!request) refuse("the record is cut short, has no QPCW magic or carries bytes past its end");
    checkAgreement(arguments, *request);
    const qorcctest::ScriptScan scan = qorcctest::scanScript(request->mainSource);
    request->mainSource = scan.compilable;

    if (arguments.pass == "extract") {
        const Compiled compiled = compile(*request, 1u << 20);
        writeText(STDERR_FILENO, compiled.messages);
        writeText(STDOUT_FILENO, scan.manifest.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
        return 0;
    }

    const bool emit = arguments.pass == "emit";
    // The stack pass compiles with room to spare, so the size report is always printed.
    const Compiled compiled = compile(*request, emit ? request->finalStackCells : 1u << 20);
    writeText(STDERR_FILENO, compiled.messages);
    if (!emit) writeText(STDERR_FILENO, compiled.log);
    if (compiled.code != 0) return 1;
    if (emit) writeAll(STDOUT_FILENO, compiled.image.data(), compiled.image.size());
    return 0;
}
