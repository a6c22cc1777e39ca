// The file-system port over the real file system: whole reads, checked text, replacing
// writes, fresh temporary directories.
#include <gtest/gtest.h>

#include <unistd.h>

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
    // A directory is no file, although the platform lets a stream open it.
    EXPECT_EQ(failure([&] { fileSystem.readBytes(dir.path()); }).first,
              "FS_READ_FAILED: cannot open " + dir.path().string());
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
    EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
    EXPECT_EQ(message.substr(prefix.size()).find_first_not_of("0123456789"), std::string::npos) << message;
    EXPECT_EQ(path, message.substr(std::string("FS_WRITE_FAILED: cannot open ").size()));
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
    EXPECT_EQ(message, "FS_MKDTEMP_FAILED: No such file or directory");
    EXPECT_EQ(path.rfind((missing / "p-").string(), 0), 0u) << path;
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
