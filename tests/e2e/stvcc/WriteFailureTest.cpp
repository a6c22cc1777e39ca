// Writes that fail, through the real stvcc: past the file-size limit or into a folder the user
// cannot write, a compile, --to-twc and --to-tws each end with one error line naming the file and
// the system's reason, status 1, the previous output as it was and no temporary beside it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

#include "tests/e2e/stvcc/StvccProcess.h"

namespace stvcc::e2e {
namespace {

const fs::path INPUTS = fs::path(STV_SOURCE_DIR) / "tests" / "e2e" / "stvcc" / "inputs";
const fs::path CONTAINERS = fs::path(STV_SOURCE_DIR) / "tests" / "stvcc" / "container" / "TwsFixtures";
const fs::path EXECUTABLE = fs::path(STV_BINARY_DIR) / "stvcc";

// One command that writes into out/, where its output already stands, and what it says on
// standard error before the error line.
struct Row {
    const char* name;
    std::vector<std::string> args;
    rlim_t maxFileBytes;  // below the output's size, above what the run prints on standard error
    std::string tooLarge;
    std::string notWritable;
    std::string notes = "";
};

const std::string SCRIPT_NOTES =
    "note: script 'blink' <- text/blink.p (unchanged)\nnote: script 'counter' <- text/counter_script.p (unchanged)\n";

const Row ROWS[] = {
    {"compile", {"hello.twc", "-o", "out/hello.bin"}, 100,
     "Error: Cannot write file: out/hello.bin: File too large\n",
     "Error: Cannot write file: out/hello.bin: Permission denied\n"},
    // The two script files (54 bytes) fit; the text (242 bytes) does not, so the group writes nothing.
    {"--to-twc", {"scripted.tws", "--to-twc", "-o", "out/scripted.twc"}, 200,
     "Error: cannot write out/scripted.twc.stvcc-new/scripted.twc: File too large\n",
     "Error: cannot write out/blink.p: Permission denied\n"},
    {"--to-tws", {"scripted.tws", "--to-tws", "--scripts-from", "text", "-o", "out/scripted.tws"}, 400,
     "Error: cannot write out/scripted.tws.stvcc-new/scripted.tws: File too large\n",
     "Error: cannot write out/scripted.tws: Permission denied\n", SCRIPT_NOTES},
};

class StvccWriteFailure : public ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        fs::copy_file(INPUTS / "hello.twc", m_work / "hello.twc");
        fs::copy_file(CONTAINERS / "scripted.tws", m_work / "scripted.tws");
        fs::create_directories(m_work / "text");
        ASSERT_EQ(runIn(EXECUTABLE, {"scripted.tws", "--to-twc", "-o", "text/scripted.twc"}).status, 0);
        fs::create_directories(m_work / "out");
        for (const char* output : {"hello.bin", "scripted.twc", "scripted.tws"}) {
            std::ofstream(m_work / "out" / output) << "previous " << output;
        }
    }

    // Every file in out/ with its bytes: what a failed write must leave as it was, adding nothing.
    std::map<std::string, std::string> outFolder() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(m_work / "out")) {
            files[entry.path().filename().string()] = entry.is_regular_file() ? slurp(entry.path()) : "<not a file>";
        }
        return files;
    }

    // Whether user nobody can reach the work folder and run stvcc, for a test run as the superuser.
    bool nobodyReachesTheWork() const {
        const pid_t probe = fork();
        if (probe == 0) {
            const bool reaches = setgroups(0, nullptr) == 0 && setgid(NOBODY_ID) == 0 && setuid(NOBODY_ID) == 0 &&
                                 access(m_work.c_str(), R_OK | X_OK) == 0 && access(EXECUTABLE.c_str(), X_OK) == 0;
            _exit(reaches ? 0 : 1);
        }
        int status = 0;
        return probe > 0 && waitpid(probe, &status, 0) == probe && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

// Without SIGXFSZ ignored by stvcc itself each run would end by the signal, with no message and
// its temporary folder left in out/.
TEST_F(StvccWriteFailure, PastTheFileSizeLimitEachWriteFailsCleanly) {
    const auto before = outFolder();
    for (const Row& row : ROWS) {
        const Outcome outcome = runIn(EXECUTABLE, row.args, {.maxFileBytes = row.maxFileBytes});
        EXPECT_EQ(outcome.status, 1) << row.name;
        EXPECT_EQ(outcome.out, "") << row.name;
        EXPECT_EQ(outcome.err, row.notes + row.tooLarge) << row.name;
        EXPECT_EQ(outFolder(), before) << row.name;
    }
}

// The system's reason, not "every temporary name beside it is taken": no name is taken.
TEST_F(StvccWriteFailure, AFolderTheUserCannotWriteIsNamedWithTheReason) {
    if (geteuid() == 0 && !nobodyReachesTheWork()) {
        GTEST_SKIP() << "the superuser passes any folder's permissions, and user nobody cannot reach " << m_work;
    }
    ASSERT_EQ(chmod((m_work / "out").c_str(), 0555), 0);
    const auto before = outFolder();
    for (const Row& row : ROWS) {
        const Outcome outcome = runIn(EXECUTABLE, row.args, {.unprivileged = true});
        EXPECT_EQ(outcome.status, 1) << row.name;
        EXPECT_EQ(outcome.out, "") << row.name;
        EXPECT_EQ(outcome.err, row.notes + row.notWritable) << row.name;
        EXPECT_EQ(outFolder(), before) << row.name;
    }
    fs::permissions(m_work / "out", fs::perms::owner_all);
}

}  // namespace
}  // namespace stvcc::e2e
