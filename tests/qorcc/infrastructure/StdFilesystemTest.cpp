// The file-system port over the real file system: whole reads, checked text, replacing
// writes, fresh temporary directories.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>

#include "qorcc/infrastructure/StdFilesystem.h"
#include "qorcc/ports/FileSystemError.h"
#include "tests/qorcc/infrastructure/TempDir.h"
#include "tests/qorcc/infrastructure/Thrown.h"

namespace {

namespace fs = std::filesystem;
using qorcc::infrastructure::StdFilesystem;
using qorcc::ports::FileSystemError;
using qorcctest::TempDir;

template <typename Action>
std::pair<std::string, std::string> failure(Action action) {
    return qorcctest::thrown<FileSystemError>(action);
}

TEST(StdFilesystem, ReadsWholeFilesAndNamesWhatItCannotRead) {
    TempDir dir;
    StdFilesystem fileSystem;
    EXPECT_TRUE(fileSystem.readBytes(dir.write("empty", "")).empty());
    EXPECT_EQ(fileSystem.readBytes(dir.write("bytes", std::string("a\0\r\n", 4))),
              (std::vector<std::uint8_t>{'a', 0, '\r', '\n'}));

    const std::string missing = (dir.path() / "missing").string();
    EXPECT_EQ(failure([&] { fileSystem.readBytes(missing); }),
              std::make_pair("FS_READ_FAILED: cannot open " + missing, missing));
}

// Project folders come from anyone: only a regular file is read, and only up to the limit. A FIFO
// or a device is refused without waiting for a writer or reading for ever.
TEST(StdFilesystem, ReadsOnlyRegularFilesUpToTheLimit) {
    TempDir dir;
    StdFilesystem fileSystem;
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(fifo, dir.path() / "to-fifo");
    fs::create_symlink("/dev/zero", dir.path() / "to-zero");
    for (const fs::path& refused : {dir.path(), fifo, dir.path() / "to-fifo", dir.path() / "to-zero"}) {
        EXPECT_EQ(failure([&] { fileSystem.readBytes(refused); }),
                  std::make_pair("FS_READ_FAILED: not a regular file: " + refused.string(), refused.string()));
    }
    // Links to a regular file are followed.
    fs::create_symlink(dir.write("real", "abc"), dir.path() / "to-real");
    EXPECT_EQ(fileSystem.readBytes(dir.path() / "to-real"), (std::vector<std::uint8_t>{'a', 'b', 'c'}));

    // Sparse files: the size alone refuses them, nothing is read.
    const fs::path large = dir.write("large", "");
    fs::resize_file(large, qorcc::ports::kMaxInputBytes + 1);
    EXPECT_EQ(failure([&] { fileSystem.readBytes(large); }),
              std::make_pair("FS_FILE_TOO_LARGE: " + large.string() + " is 67108865 bytes, more than the 67108864 "
                             "bytes a project input may have",
                             large.string()));
    fs::resize_file(large, qorcc::ports::kMaxInputBytes);
    EXPECT_EQ(fileSystem.readBytes(large).size(), qorcc::ports::kMaxInputBytes);
}

TEST(StdFilesystem, TextIsCheckedAndLineEndsBecomeLineFeeds) {
    TempDir dir;
    StdFilesystem fileSystem;
    EXPECT_EQ(fileSystem.readText(dir.write("a", "a\r\nb\rc\r\r\nd")), "a\nb\nc\n\nd");
    EXPECT_EQ(fileSystem.readText(dir.write("bom", "\xEF\xBB\xBFx")), "\xEF\xBB\xBFx");
    // Only the structure of UTF-8 is tested: an encoded surrogate passes.
    EXPECT_EQ(fileSystem.readText(dir.write("surrogate", "\xED\xA0\x80")), "\xED\xA0\x80");
    for (const char* bad : {"\xC3\x28", "ok\xE2", "\x80", "\xF8\x80\x80\x80\x80"}) {
        const fs::path file = dir.write("bad", bad);
        EXPECT_EQ(failure([&] { fileSystem.readText(file); }).first, "FS_INVALID_UTF8: " + file.string()) << bad;
    }
}

TEST(StdFilesystem, WritesReplaceTheTargetThroughATemporary) {
    TempDir dir;
    StdFilesystem fileSystem;
    const fs::path target = dir.path() / "out.bin";
    fileSystem.writeBytes(target, {1, 2, 3});
    fileSystem.writeBytes(target, {});
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
    fileSystem.writeBytes(target, {'o', 'k'});
    EXPECT_EQ(qorcctest::readWhole(target), "ok");
    // Nothing but the target is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    const auto [message, path] = failure([&] { fileSystem.writeBytes(dir.path() / "no" / "such.bin", {1}); });
    const std::string prefix = "FS_WRITE_FAILED: cannot open " + (dir.path() / "no").string() + "/such.bin.tmp." +
                               std::to_string(::getpid()) + ".";
    const std::string reason = ": No such file or directory";
    EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
    ASSERT_GT(message.size(), prefix.size() + reason.size()) << message;
    const std::string number = message.substr(prefix.size(), message.size() - prefix.size() - reason.size());
    EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << message;
    EXPECT_EQ(message.substr(message.size() - reason.size()), reason);
    EXPECT_EQ(path, prefix.substr(std::string("FS_WRITE_FAILED: cannot open ").size()) + number);

    // A link planted at the temporary name in a project folder is not written through.
    const fs::path victim = dir.write("victim", "keep");
    for (int n = 0; n < 1000; ++n) {
        fs::create_symlink(victim, dir.path() / ("planted.tmp." + std::to_string(::getpid()) + "." + std::to_string(n)));
    }
    EXPECT_EQ(failure([&] { fileSystem.writeBytes(dir.path() / "planted", {'x'}); }).first.rfind(
                  "FS_WRITE_FAILED: cannot open ", 0),
              0u);
    EXPECT_EQ(qorcctest::readWhole(victim), "keep");
}

// A write that fails part way (past the file-size limit, as on a full disk) says why, keeps the
// target as it was and leaves no temporary beside it.
TEST(StdFilesystem, AFailedWriteLeavesTheTargetAndNoTemporary) {
    TempDir dir;
    StdFilesystem fileSystem;
    const fs::path target = dir.write("project.inc", "previous");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const auto [message, path] =
        failure([&] { fileSystem.writeBytes(target, std::vector<std::uint8_t>(64 * 1024, 'x')); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(message, "FS_WRITE_FAILED: flush failed for " + path + ": File too large");
    EXPECT_EQ(fs::path(path).parent_path(), dir.path());
    EXPECT_EQ(qorcctest::readWhole(target), "previous");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A writer killed part way leaves its temporary; the next write of the same file removes it, and
// nothing else: not a live writer's, not another file's, not a name of another pattern.
TEST(StdFilesystem, TemporariesOfEndedWritersGoWithTheNextWrite) {
    TempDir dir;
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string endedPid = std::to_string(ended);
    const std::string livePid = std::to_string(::getppid());
    const fs::path abandoned = dir.write("project.inc.tmp." + endedPid + ".0", "partial");
    const fs::path lockedByWriter = dir.write("project.inc.tmp." + endedPid + ".1", "partial");
    const std::vector<fs::path> kept = {
        dir.write("project.inc.tmp." + livePid + ".0", "a live writer's"),
        dir.write("main.p.tmp." + endedPid + ".0", "another file's"),
        dir.write("project.inc.tmp." + endedPid + ".notes", "not a temporary"),
        dir.write("project.inc.tmp." + endedPid, "not a temporary"),
        lockedByWriter,
    };
    // Held by a writer this process cannot see (another process namespace, say).
    const int holder = ::open(lockedByWriter.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    StdFilesystem fileSystem;
    fileSystem.writeBytes(dir.path() / "project.inc", {'o', 'k'});
    ::close(holder);
    EXPECT_FALSE(fs::exists(abandoned));
    for (const fs::path& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(qorcctest::readWhole(dir.path() / "project.inc"), "ok");
}

TEST(StdFilesystem, FreshDirectoriesArePrivateAndRemovable) {
    TempDir dir;
    StdFilesystem fileSystem;
    const fs::path made = fileSystem.mkdtemp(dir.path(), "qorcc-test-");
    const fs::path again = fileSystem.mkdtemp(dir.path(), "qorcc-test-");
    EXPECT_NE(made, again);
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_EQ(made.parent_path(), dir.path());
    EXPECT_EQ(made.filename().string().rfind("qorcc-test-" + std::to_string(::getpid()) + "-", 0), 0u) << made;
    // Nobody but the owner can list, enter or write it.
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);

    std::ofstream(made / "left") << "x";
    fs::create_directory(made / "sub");
    fileSystem.removeAll(made);
    EXPECT_FALSE(fs::exists(made));
    fileSystem.removeAll(made);  // already gone: nothing happens

    const fs::path missing = dir.path() / "missing";
    const auto [message, path] = failure([&] { fileSystem.mkdtemp(missing, "p-"); });
    EXPECT_EQ(message, "FS_MKDTEMP_FAILED: cannot create a folder in " + missing.string() + ": No such file or directory");
    EXPECT_EQ(path.rfind((missing / "p-").string(), 0), 0u) << path;
}

// A run killed before it cleaned up leaves its directories; a later run removes them, and nothing
// else: not a live run's directory, not one named like ours that holds what no run leaves.
TEST(StdFilesystem, DirectoriesOfEndedRunsAreRemoved) {
    TempDir dir;
    const std::string prefix = "qorcc-t-";
    // Made by a process that then ends without removing it, as a killed run does.
    const auto madeByEndedRun = [&](const std::string& content) {
        int channel[2];
        if (::pipe(channel) != 0) return fs::path();
        const pid_t child = ::fork();
        if (child == 0) {
            StdFilesystem own;
            const fs::path made = own.mkdtemp(dir.path(), prefix);
            if (!content.empty()) fs::create_directories(made / content);
            std::ofstream(made / "left.bin") << "x";
            const std::string text = made.string();
            const ssize_t written = ::write(channel[1], text.data(), text.size());
            ::_exit(written > 0 ? 0 : 1);
        }
        ::close(channel[1]);
        char buffer[4096];
        const ssize_t count = ::read(channel[0], buffer, sizeof buffer);
        ::close(channel[0]);
        ::waitpid(child, nullptr, 0);
        return count > 0 ? fs::path(std::string(buffer, static_cast<std::size_t>(count))) : fs::path();
    };
    const fs::path ended = madeByEndedRun("");
    const fs::path withStaging = madeByEndedRun(".qorcc-build-1-abc");
    const fs::path tooDeep = madeByEndedRun("a/b");
    const fs::path locked = madeByEndedRun("");
    ASSERT_TRUE(fs::is_directory(ended) && fs::is_directory(withStaging) && fs::is_directory(tooDeep));

    StdFilesystem fileSystem;
    const fs::path live = fileSystem.mkdtemp(dir.path(), prefix);
    fs::create_directory(dir.path() / (prefix + "1-abcdef"));  // process 1 never ends
    fs::create_directory_symlink(ended, dir.path() / (prefix + "999999999-link"));
    // Held by a run this process cannot see (another process namespace, say).
    const int holder = ::open(locked.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    fileSystem.removeAbandoned(dir.path(), prefix);
    EXPECT_FALSE(fs::exists(ended));
    EXPECT_FALSE(fs::exists(withStaging));
    EXPECT_TRUE(fs::exists(tooDeep));
    EXPECT_TRUE(fs::exists(locked));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(dir.path() / (prefix + "1-abcdef")));
    EXPECT_TRUE(fs::is_symlink(dir.path() / (prefix + "999999999-link")));
    ::close(holder);
    fileSystem.removeAbandoned(dir.path(), "qorcc-other-");
    EXPECT_TRUE(fs::exists(locked));
    fileSystem.removeAbandoned(dir.path(), prefix);
    EXPECT_FALSE(fs::exists(locked));
    fileSystem.removeAbandoned(dir.path() / "missing", prefix);  // nothing to sweep: nothing happens
}

TEST(StdFilesystem, ExistsAndRename) {
    TempDir dir;
    StdFilesystem fileSystem;
    const fs::path from = dir.write("from", "x");
    EXPECT_TRUE(fileSystem.exists(from));
    EXPECT_FALSE(fileSystem.exists(dir.path() / "to"));
    fileSystem.rename(from, dir.path() / "to");
    EXPECT_FALSE(fileSystem.exists(from));
    EXPECT_EQ(qorcctest::readWhole(dir.path() / "to"), "x");
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
    EXPECT_FALSE(fileSystem.exists(dir.path() / "dangling"));

    const auto [message, path] = failure([&] { fileSystem.rename(from, dir.path() / "else"); });
    EXPECT_EQ(message.rfind("FS_RENAME_FAILED: " + from.string() + " -> " + (dir.path() / "else").string() + ": ", 0), 0u)
        << message;
    EXPECT_EQ(path, from.string());
}

}  // namespace
