// Script sources synchronised into a container document, and the all-or-nothing group write the
// conversions rely on, with a failure injected in the middle of the group.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "stvcc/cli/FileReplacement.h"
#include "stvcc/container/TwsScriptSync.h"

namespace stvcc::adapters::tws {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Runs syncScriptVars and writeFilesReplacing against real files and checks that each either does
// its whole job or leaves everything as it was. The script tests write sources into the fixture's
// directory, pass a JSON document with that directory, then compare the document, the updates, the
// problems and the conflicts. The group tests make the second of three targets fail and look for
// changed contents and leftover entries. The fixture gives each test a directory under its own
// name, made fresh before the test and deleted after it.
class ScriptSync : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing the directory first matters when an earlier run died before TearDown, since its
        // leftover sources would change the result.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::path(STV_BINARY_DIR) / "tws-sync-work" / info->name();
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        fs::remove_all(m_dir);
    }
    // Binary mode keeps the carriage returns that the line-ending checks depend on. The temporary
    // stream closes at the end of the statement, so the content is on file before the caller goes
    // on. The parent directory must already exist.
    void write(const fs::path& path, const std::string& content) const {
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string read(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    fs::path m_dir;
};

// Joins the problems in order as "name <- path: message" with " | " between them, leaving out the
// arrow when there is no path. No problems give an empty string, so one comparison covers count,
// order and wording.
std::string problemsText(const ScriptSyncResult& result) {
    std::string text;
    for (const auto& problem : result.problems) {
        text += (text.empty() ? "" : " | ") + problem.name + (problem.path.empty() ? "" : " <- " + problem.path) + ": " +
                problem.message;
    }
    return text;
}

TEST_F(ScriptSync, ReplacesEverySourceOrNone) {
    // Only the pair "\r\n" becomes "\n"; the lone "\r" between "two" and "three" has to survive,
    // as the value expected below shows.
    write(m_dir / "a.p", "one\r\ntwo\rthree\r\n");
    write(m_dir / "b.p", "same");
    const std::string dir = m_dir.string();
    // The last three entries must be passed over without a problem: "Script" differs in case, 7 is
    // not an object and "g" is an int. That leaves two updates.
    Json document = Json::parse(R"({"vars": [
        {"name": "a", "type": "script", "value": "old"},
        {"name": "b", "type": "script", "value": "same"},
        {"name": "c", "type": "Script"}, 7, {"name": "g", "type": "int"}]})");
    const ScriptSyncResult result = syncScriptVars(document, dir);
    EXPECT_TRUE(result.sawScriptVar);
    EXPECT_EQ(problemsText(result), "");
    ASSERT_EQ(result.updates.size(), 2U);
    EXPECT_TRUE(result.updates[0].changed);
    // A source equal to the stored value is still listed as an update, only not marked as changed.
    EXPECT_FALSE(result.updates[1].changed);
    EXPECT_EQ(document["vars"][0]["value"], "one\ntwo\rthree\n");

    // One script without a readable source leaves every source as it was.
    Json partial = Json::parse(R"({"vars": [{"name": "a", "type": "script", "value": "old"},
        {"name": "missing", "type": "script"}, {"name": "../a", "type": "script"}, {"type": "script"},
        {"name": "empty", "type": "script"}]})");
    // The file exists but holds nothing, so this entry is refused for being empty and not for
    // being missing.
    write(m_dir / "empty.p", "");
    const Json before = partial;
    const ScriptSyncResult refused = syncScriptVars(partial, dir);
    EXPECT_EQ(partial, before);
    // The problems follow the order of the variables, and "a" has none because a.p is readable.
    // The names "../a" and "" are refused without a path.
    EXPECT_EQ(problemsText(refused),
              "missing <- " + dir + "/missing.p: no such file | ../a: the name would read a file outside the scripts "
              "directory | : the variable has no name to look a file up by | empty <- " + dir + "/empty.p: the file is empty");

    Json none = Json::parse(R"({"vars": [{"name": "g", "type": "int"}]})");
    EXPECT_FALSE(syncScriptVars(none, dir).sawScriptVar);
}

TEST_F(ScriptSync, ReadsOnlyRegularFilesOfBoundedSize) {
    // A FIFO named like a script once blocked the run waiting for a writer.
    ASSERT_EQ(mkfifo((m_dir / "fifo.p").c_str(), 0600), 0);
    fs::create_directory(m_dir / "folder.p");
    // Seeking to the limit and writing one byte makes the file exactly one byte too large without
    // writing the bytes before it.
    std::ofstream(m_dir / "huge.p", std::ios::binary).seekp(MAX_SCRIPT_FILE_BYTES) << 'x';
    Json document = Json::parse(R"({"vars": [{"name": "fifo", "type": "script"}, {"name": "folder", "type": "script"},
        {"name": "huge", "type": "script"}]})");
    const std::string dir = m_dir.string();
    EXPECT_EQ(problemsText(syncScriptVars(document, dir)),
              "fifo <- " + dir + "/fifo.p: not a regular file | folder <- " + dir +
                  "/folder.p: not a regular file | huge <- " + dir + "/huge.p: the file is larger than 8 MiB");
}

// --to-twc writes a script whose program name differs from its container name as
// "<program name>.p"; that file is read back where it alone exists or agrees with "<name>.p".
TEST_F(ScriptSync, ReadsTheFileConvertingWroteWhenTheNamesDiffer) {
    const struct {
        const char* name;
        const char* own;    // counter.p, or null for none
        const char* other;  // counter_script.p, or null for none
        const char* read;   // the file read, "" for a conflict, "-" for a missing source
    } cases[] = {
        {"only the container's name", "own\n", nullptr, "counter.p"},
        {"only the program's name", nullptr, "other\r\n", "counter_script.p"},
        {"both alike", "same\n", "same\r\n", "counter.p"},
        {"both different", "own\n", "other\n", ""},
        {"neither", nullptr, nullptr, "-"},
    };
    // "plain" maps to itself, so both of its candidate names are the same file and it can never
    // conflict.
    const std::map<std::string, std::string> programNames{{"counter", "counter_script"}, {"plain", "plain"}};
    for (const auto& row : cases) {
        // Each row starts from an empty directory; a counter_script.p left by the row before would
        // otherwise turn the next one into a conflict.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // This second script is readable in every row, so it shows whether trouble with "counter"
        // also holds back a good source.
        write(m_dir / "plain.p", "plain\n");
        if (row.own) write(m_dir / "counter.p", row.own);
        if (row.other) write(m_dir / "counter_script.p", row.other);
        Json document = Json::parse(R"({"vars": [{"name": "counter", "type": "script", "value": "old"},
                                                 {"name": "plain", "type": "script", "value": "old"}]})");
        const ScriptSyncResult result = syncScriptVars(document, m_dir.string(), programNames);
        const std::string read = row.read;
        if (read.empty()) {
            ASSERT_EQ(result.conflicts.size(), 1u) << row.name;
            EXPECT_EQ(result.conflicts[0].path, (m_dir / "counter.p").string()) << row.name;
            EXPECT_EQ(result.conflicts[0].otherPath, (m_dir / "counter_script.p").string()) << row.name;
        } else if (read == "-") {
            // With neither file there, the problem names the path made from the container's name,
            // not the one made from the program's name.
            EXPECT_EQ(problemsText(result), "counter <- " + (m_dir / "counter.p").string() + ": no such file") << row.name;
        } else {
            EXPECT_TRUE(result.conflicts.empty() && result.problems.empty()) << row.name;
            ASSERT_EQ(result.updates.size(), 2u) << row.name;
            EXPECT_EQ(result.updates[0].path, (m_dir / read).string()) << row.name;
            // For "both alike", "same\n" and "same\r\n" agree once line endings are converted, and
            // counter.p is the one reported. The own texts hold no "\r", so they can be compared
            // as written.
            EXPECT_EQ(document["vars"][0]["value"], read == "counter.p" ? std::string(row.own) : "other\n") << row.name;
            continue;
        }
        // A refused sync leaves every source as it was.
        EXPECT_EQ(document["vars"][0]["value"], "old") << row.name;
        EXPECT_EQ(document["vars"][1]["value"], "old") << row.name;
    }
}

// A failure while the second of three temporaries is written: no target changes and no temporary
// directory stays behind. The limit on file size works for root too, unlike a read-only folder.
TEST_F(ScriptSync, GroupReplacementFailingInTheMiddleChangesNothing) {
    for (const char* name : {"one", "two", "three"}) {
        fs::create_directory(m_dir / name);
        write(m_dir / name / "target.txt", std::string("old ") + name);
    }
    // Only the second content, 65536 bytes, exceeds the 4096-byte limit set below; the first and
    // third fit, so the failure falls in the middle.
    const std::vector<PendingFile> files = {
        {m_dir / "one" / "target.txt", "new one", false},
        {m_dir / "two" / "target.txt", std::string(64 * 1024, 'x'), false},
        {m_dir / "three" / "target.txt", "new three", false},
    };
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the oversized write fail with an error
    // that the code under test can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered; the hard limit stays, so the saved value can be set again
    // without privileges.
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::string message = writeFilesReplacing(files);
    // The limit holds for the whole process, so it is lifted before the checks, whose own output
    // could otherwise run into it.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(message,
              "cannot write " + (m_dir / "two" / "target.txt.stvcc-new" / "target.txt").string() + ": File too large");
    for (const char* name : {"one", "two", "three"}) {
        EXPECT_EQ(read(m_dir / name / "target.txt"), std::string("old ") + name);
        // The folder may hold nothing but the target, which rules out a leftover
        // "target.txt.stvcc-new" directory.
        for (const auto& entry : fs::directory_iterator(m_dir / name)) {
            EXPECT_EQ(entry.path().filename(), "target.txt");
        }
    }
}

TEST_F(ScriptSync, GroupReplacementIntoAReadOnlyFolderChangesNothing) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "a read-only folder does not stop root; the file-size case covers root";
    }
    for (const char* name : {"one", "two", "three"}) {
        fs::create_directory(m_dir / name);
        write(m_dir / name / "target.txt", std::string("old ") + name);
    }
    // Without the write bit no entry can be created in "two", while its target stays readable.
    fs::permissions(m_dir / "two", fs::perms::owner_read | fs::perms::owner_exec);
    const std::string message = writeFilesReplacing({{m_dir / "one" / "target.txt", "new", false},
                                                     {m_dir / "two" / "target.txt", "new", false},
                                                     {m_dir / "three" / "target.txt", "new", false}});
    // Write permission has to come back before TearDown, which could not delete the target from
    // the folder without it.
    fs::permissions(m_dir / "two", fs::perms::owner_all);
    EXPECT_EQ(message, "cannot write " + (m_dir / "two" / "target.txt").string() + ": Permission denied");
    for (const char* name : {"one", "two", "three"}) {
        EXPECT_EQ(read(m_dir / name / "target.txt"), std::string("old ") + name);
        EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / name), fs::directory_iterator()), 1);
    }
}

}  // namespace
}  // namespace stvcc::adapters::tws
