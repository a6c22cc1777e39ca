// Tests of reading regular files: other kinds refused and named, no link followed beneath a folder, messages.
#include "stvcc/io/RegularFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace stvcc::io {
namespace {

namespace fs = std::filesystem;

// Builds a small folder tree on disk before each test and checks what the reading calls make of
// it. The first test reads by full path into both a string and a byte vector, and probes the same
// paths. The second opens the tree as a folder descriptor and reads paths relative to it, once for
// each way of opening without links. Both run tables whose rows pair a path with the expected
// failure and bytes, so a new case is a new row. The last test needs no files.
class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Leftovers of an earlier run must go first, because mkfifo and create_symlink fail on a
        // name that exists.
        m_dir = fs::path(STV_BINARY_DIR) / "regular-file-test";
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "folder");
        // Resolves links in the path to the build folder, since the tests also hand this path to
        // openFolderWithoutLinks.
        m_dir = fs::canonical(m_dir);
        // The temporary stream closes at the end of the statement, so the bytes are written before
        // a test reads them. The file holds exactly four bytes, which the rows with limits 4 and 3
        // rely on.
        std::ofstream(m_dir / "text", std::ios::binary) << "abc\n";
        std::ofstream(m_dir / "empty", std::ios::binary);
        ASSERT_EQ(::mkfifo((m_dir / "fifo").c_str(), 0600), 0);
        fs::create_symlink(m_dir / "text", m_dir / "link");
        // The target is never created: the link itself exists, but following it finds nothing.
        fs::create_symlink(m_dir / "gone", m_dir / "dangling");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string at(const char* name) const { return (m_dir / name).string(); }

    fs::path m_dir;
};

// A FIFO with no writer would block a plain open for ever; these calls must return at once.
TEST_F(RegularFileTest, OnlyRegularFilesAreReadAndEveryOtherKindIsNamed) {
    struct Row {
        std::string path;
        std::uint64_t limit;
        FileReadFailure failure;
        std::string bytes;
    };
    // The limit is inclusive: the four bytes of "text" pass with limit 4 and fail with 3. A path
    // that goes on below a plain file counts as missing, as does a link without a target.
    const Row rows[] = {
        {at("text"), NO_SIZE_LIMIT, FileReadFailure::None, "abc\n"},
        {at("empty"), NO_SIZE_LIMIT, FileReadFailure::None, ""},
        {at("link"), NO_SIZE_LIMIT, FileReadFailure::None, "abc\n"},
        {at("text"), 4, FileReadFailure::None, "abc\n"},
        {at("text"), 3, FileReadFailure::TooLarge, ""},
        {at("missing"), NO_SIZE_LIMIT, FileReadFailure::Missing, ""},
        {at("text") + "/below", NO_SIZE_LIMIT, FileReadFailure::Missing, ""},
        {at("dangling"), NO_SIZE_LIMIT, FileReadFailure::Missing, ""},
        {at("folder"), NO_SIZE_LIMIT, FileReadFailure::Directory, ""},
        {at("fifo"), NO_SIZE_LIMIT, FileReadFailure::NotRegular, ""},
        {"/dev/zero", NO_SIZE_LIMIT, FileReadFailure::NotRegular, ""},
    };
    for (const Row& row : rows) {
        // Both outputs start filled, so a refused read must empty them and a good one must replace
        // what they held, not append to it.
        std::string text = "left over";
        std::vector<std::uint8_t> bytes{1, 2};
        EXPECT_EQ(readRegularFile(row.path, text, row.limit), row.failure) << row.path;
        EXPECT_EQ(text, row.bytes) << row.path;
        EXPECT_EQ(readRegularFile(row.path, bytes, row.limit), row.failure) << row.path;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), row.bytes) << row.path;
        // The probe takes no limit, so the two rows that set one are left out.
        if (row.limit == NO_SIZE_LIMIT) {
            EXPECT_EQ(probeRegularFile(row.path), row.failure) << row.path;
        }
    }
}

// Beneath a held folder nothing is followed: not "..", not a link on the way or at the end, not
// an absolute path. The kernel's lookup and the component walk refuse alike.
TEST_F(RegularFileTest, BeneathAFolderOnlyPathsWithoutLinksAreRead) {
    std::ofstream(m_dir / "folder" / "inner", std::ios::binary) << "inner\n";
    fs::create_symlink(m_dir / "folder", m_dir / "folder-link");
    struct Row {
        std::string path;
        FileReadFailure failure;
        std::string bytes;
    };
    // Where the link stands decides the failure: on the way it gives Missing, at the end
    // NotRegular. An absolute path is Missing even when it names a file inside the folder, while
    // "." and doubled slashes do no harm.
    const Row rows[] = {
        {"text", FileReadFailure::None, "abc\n"},
        {"folder/inner", FileReadFailure::None, "inner\n"},
        {"./folder//inner", FileReadFailure::None, "inner\n"},
        {"folder/../text", FileReadFailure::Missing, ""},
        {"folder-link/inner", FileReadFailure::Missing, ""},
        {"link", FileReadFailure::NotRegular, ""},
        {at("text"), FileReadFailure::Missing, ""},
        {"/text", FileReadFailure::Missing, ""},
        {"missing", FileReadFailure::Missing, ""},
        {"folder", FileReadFailure::Directory, ""},
        {"fifo", FileReadFailure::NotRegular, ""},
    };
    for (const LinkFreeOpen by : {LinkFreeOpen::Kernel, LinkFreeOpen::Walk}) {
        const int folder = openFolderWithoutLinks(m_dir.string(), by);
        ASSERT_GE(folder, 0);
        // The checks in this loop do not end the test when they fail, so the descriptor is still
        // closed after it.
        for (const Row& row : rows) {
            std::string bytes = "left over";
            EXPECT_EQ(readRegularFileBeneath(folder, row.path, bytes, NO_SIZE_LIMIT, by), row.failure) << row.path;
            EXPECT_EQ(bytes, row.bytes) << row.path;
        }
        ::close(folder);
        // The folder to hold may itself be neither a link to a folder nor a plain file; a negative
        // result leaves nothing to close.
        EXPECT_LT(openFolderWithoutLinks((m_dir / "folder-link").string(), by), 0);
        EXPECT_LT(openFolderWithoutLinks((m_dir / "text").string(), by), 0);
    }
}

TEST_F(RegularFileTest, MessagesNameThePathAndTheReason) {
    EXPECT_EQ(readFailureMessage("a.twc", FileReadFailure::Missing, 0), "Cannot open file: a.twc");
    EXPECT_EQ(readFailureMessage("a.twc", FileReadFailure::NotRegular, 0), "Cannot read file: a.twc: not a regular file");
    // The limit is given in bytes and printed in MiB: 64u << 20 is 67108864, shown as 64 MiB.
    EXPECT_EQ(readFailureMessage("a.twc", FileReadFailure::TooLarge, 64u << 20),
              "Cannot read file: a.twc: it is larger than 64 MiB");
    EXPECT_STREQ(fileReadProblem(FileReadFailure::Directory), "not a regular file");
}

}  // namespace
}  // namespace stvcc::io
