// qorcc run as a process over project folders and workers that try to exhaust it or make it
// report success for a project it could not read: refused inputs, bounded worker output, and the
// folders of a killed build.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "qorcc/ports/IFileSystem.h"
#include "tests/e2e/qorcc/QorccRun.h"

namespace qorcc::e2e {
namespace {

class QorccHostileInput : public QorccRun {
protected:
    // A stand-in worker written as a shell script in the test's folder.
    fs::path workerScript(const std::string& body) const {
        const fs::path script = root_ / "worker.sh";
        write(script, "#!/bin/sh\n" + body);
        fs::permissions(script, fs::perms::owner_all);
        return script;
    }

    Outcome runWith(const fs::path& worker, std::vector<std::string> args) const {
        Invocation run = invocation(std::move(args));
        run.env["QORCC_PAWN_WORKER_PATH"] = worker.string();
        return launch(run);
    }

    // A file the size of which is all that is ever looked at: sparse, nothing to read.
    void makeOversized(const fs::path& file) const {
        write(file, "");
        fs::resize_file(file, ports::kMaxInputBytes + 1);
    }

    void linkInPlace(const fs::path& file, const fs::path& target) const {
        fs::remove(file);
        fs::create_symlink(target, file);
    }

    // A FIFO no one ever writes to, in place of a file.
    void makeFifo(const fs::path& file) const {
        fs::remove(file);
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    }
};

// An endpoint the loader cannot read is missing from the project: every command that works on the
// project fails, lists the load error, and writes nothing.
TEST_F(QorccHostileInput, ALoadErrorFailsTheCommandAndWritesNothing) {
    nlohmann::json file = nlohmann::json::parse(slurp(project / "tw_project.json"));
    file["api"].erase("endpoints");
    file["endpointSignaturesJson"] = {R"({"name":"onClimate"})", "{not json"};
    write(project / "tw_project.json", file.dump());
    const std::vector<std::string> before = listing(project);
    for (const char* command : {"validate", "generate", "build", "sync-stubs"}) {
        const Outcome outcome = run({command, "project"});
        const nlohmann::json doc = document(outcome);
        EXPECT_EQ(outcome.status, 1) << command;
        EXPECT_EQ(doc["ok"], false) << command;
        EXPECT_EQ(codes(doc), "PROJECT_BAD_ENDPOINT_JSON ") << command;
        EXPECT_EQ(listing(project), before) << command;
        EXPECT_TRUE(listing(root_ / "tmp").empty()) << command;
    }
}

// Inputs are refused before a byte is read when they exceed the limit, and whatever they are (a
// FIFO no one writes to, a device) when they are not regular files: the run never blocks.
TEST_F(QorccHostileInput, InputsThatAreTooLargeOrNotFilesAreRefused) {
    const std::string tooLarge = "FS_FILE_TOO_LARGE: project/main.p is 67108865 bytes, more than the 67108864 bytes "
                                 "a project input may have";
    struct Row {
        const char* label;
        std::function<void()> prepare;
        const char* command;
        std::string code;
        std::string message;  // the diagnostic's message begins with it
        int status;
    } rows[] = {
        {"large project file", [&] { makeOversized(project / "tw_project.json"); }, "build", "PROJECT_LOAD_FAILED",
         "failed to load tw_project.json: FS_READ_FAILED: FS_FILE_TOO_LARGE: project/tw_project.json is 67108865", 1},
        {"large main.p", [&] { makeOversized(project / "main.p"); }, "build", "BUILD_FS_READ_FAILED", tooLarge, 1},
        {"large main.p", [&] { makeOversized(project / "main.p"); }, "extract", "CLI_READ_FAILED",
         "failed to read source files: " + tooLarge, 3},
        {"large natives", [&] { makeOversized(project / "tw_natives.inc"); }, "build", "BUILD_FS_READ_FAILED",
         "FS_FILE_TOO_LARGE: project/tw_natives.inc is 67108865", 1},
        {"FIFO project file", [&] { makeFifo(project / "tw_project.json"); }, "generate", "PROJECT_LOAD_FAILED",
         "failed to load tw_project.json: FS_READ_FAILED: not a regular file: project/tw_project.json", 1},
        {"FIFO main.p", [&] { makeFifo(project / "main.p"); }, "build", "BUILD_FS_READ_FAILED",
         "FS_READ_FAILED: not a regular file: project/main.p", 1},
        {"FIFO main.p", [&] { makeFifo(project / "main.p"); }, "sync-stubs", "CLI_READ_FAILED",
         "failed to read source files: FS_READ_FAILED: not a regular file: project/main.p", 3},
        {"main.p linked to a device", [&] { linkInPlace(project / "main.p", "/dev/zero"); }, "build",
         "BUILD_FS_READ_FAILED", "FS_READ_FAILED: not a regular file: project/main.p", 1},
    };
    for (const Row& row : rows) {
        useExample("coldchain");
        row.prepare();
        // A run that blocks is ended by the time limit, and the row fails.
        Invocation limited = invocation({"20", EXECUTABLE.string(), row.command, "project"});
        limited.executable = "/usr/bin/timeout";
        limited.argv0 = "timeout";
        const Outcome outcome = launch(limited);
        const nlohmann::json doc = document(outcome);
        EXPECT_EQ(outcome.status, row.status) << row.label << " " << row.command;
        EXPECT_EQ(doc["ok"], false) << row.label;
        const auto found = std::find_if(doc["diagnostics"].begin(), doc["diagnostics"].end(),
                                        [&](const nlohmann::json& d) { return d.value("code", "") == row.code; });
        ASSERT_NE(found, doc["diagnostics"].end()) << row.label << " " << outcome.out;
        EXPECT_EQ((*found)["message"].get<std::string>().rfind(row.message, 0), 0u) << row.label << " " << outcome.out;
        EXPECT_FALSE(fs::exists(project / "ColdChain.bin")) << row.label;
    }

    // A descriptor that cannot be read is left out with a warning, as an unreadable one always was.
    useExample("coldchain");
    makeOversized(project / "6a1f0c3e-2b7d-4e58-9a41-0d3c5b7e9f12.desc.bin");
    const Outcome outcome = run({"build", "project"});
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_EQ(codes(document(outcome)), "DESCRIPTOR_READ_FAILED ");
    EXPECT_EQ(u32(slurp(project / "ColdChain.bin"), 228), 0u);
}

// JSON that would cost its reader gigabytes (brackets without end, a text of empty objects) is
// refused where the limit is met, in the project file, in a signature inside it and in the
// worker's manifest alike.
TEST_F(QorccHostileInput, JsonBeyondTheReadersLimitsIsRefused) {
    const std::string brackets(4 << 20, '[');
    std::string emptyObjects = "[";
    for (int i = 0; i < (1 << 20) / 3; ++i) emptyObjects += "{},";
    emptyObjects += "{}]";
    const std::string loadFailed = "failed to load tw_project.json: JSON_PARSE_FAILED: ";
    for (const auto& [text, problem] : {std::pair{brackets, std::string("nested deeper than 256 levels")},
                                        std::pair{emptyObjects, std::string("needs more than 16 MiB of memory to read")}}) {
        write(project / "tw_project.json", text);
        const Outcome outcome = run({"build", "project"});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(document(outcome)["diagnostics"][0]["message"], loadFailed + problem) << outcome.out;
        EXPECT_FALSE(fs::exists(project / "ColdChain.bin"));
    }

    useExample("coldchain");
    nlohmann::json file = nlohmann::json::parse(slurp(project / "tw_project.json"));
    file["api"].erase("endpoints");
    file["endpointSignaturesJson"] = {R"({"name":"onClimate"})", std::string(300, '[')};
    write(project / "tw_project.json", file.dump());
    const nlohmann::json loaded = document(run({"validate", "project"}));
    ASSERT_EQ(codes(loaded), "PROJECT_BAD_ENDPOINT_JSON ");
    EXPECT_EQ(loaded["diagnostics"][0]["message"],
              "endpointSignaturesJson[1] is not valid JSON: nested deeper than 256 levels");

    useExample("coldchain");
    const Outcome extracted = runWith(
        workerScript("cat >/dev/null\nhead -c 4194304 /dev/zero | tr '\\0' '['\n"), {"extract", "project"});
    EXPECT_EQ(extracted.status, 3);
    EXPECT_EQ(document(extracted)["diagnostics"][0]["message"], "PAWN_PROTOCOL: nested deeper than 256 levels");
}

// A NUL byte and garbage after a valid document, which the JSON library alone would take for the
// end of the text, are refused like any other text there, at their line and column, in the
// project file and in the worker's manifest.
TEST_F(QorccHostileInput, ANulByteAfterTheValueIsRefused) {
    const std::string original = slurp(project / "tw_project.json");
    const std::size_t lines = static_cast<std::size_t>(std::count(original.begin(), original.end(), '\n'));
    ASSERT_EQ(original.back(), '\n');
    const std::string nul = "syntax error while parsing value - invalid literal; last read: '<U+0000>'; "
                            "expected end of input";
    const struct {
        const char* name;
        std::string projectFile;
        const char* worker;  // the manifest it prints, or none for the test's worker
        std::vector<std::string> args;
        int status;
        std::string message;
    } rows[] = {
        {"project file, validate", original + std::string("\0{garbage", 9), nullptr, {"validate", "project"}, 1,
         "failed to load tw_project.json: JSON_PARSE_FAILED: [json.exception.parse_error.101] parse error at line " +
             std::to_string(lines + 1) + ", column 1: " + nul},
        {"project file, build", "{}  " + std::string("\0{garbage", 9), nullptr, {"build", "project"}, 1,
         "failed to load tw_project.json: JSON_PARSE_FAILED: [json.exception.parse_error.101] parse error at line 1, "
         "column 5: " + nul},
        {"worker manifest", original, "cat >/dev/null\nprintf '{\"publicFunctions\": []}\\n\\000{garbage'\n",
         {"extract", "project"}, 3,
         "PAWN_PROTOCOL: [json.exception.parse_error.101] parse error at line 2, column 1: " + nul},
    };
    for (const auto& row : rows) {
        write(project / "tw_project.json", row.projectFile);
        const Outcome outcome =
            row.worker != nullptr ? runWith(workerScript(row.worker), row.args) : run(row.args);
        EXPECT_EQ(outcome.status, row.status) << row.name;
        EXPECT_EQ(document(outcome)["diagnostics"][0]["message"], row.message) << row.name << ": " << outcome.out;
        EXPECT_FALSE(fs::exists(project / "ColdChain.bin")) << row.name;
    }
}

// A worker that floods its standard error adds a bounded number of bounded diagnostics.
TEST_F(QorccHostileInput, AFloodingWorkerAddsBoundedDiagnostics) {
    Outcome outcome = runWith(workerScript("cat >/dev/null\nseq 1 30000 >&2\n"), {"build", "project"});
    nlohmann::json doc = document(outcome);
    EXPECT_EQ(outcome.status, 1);
    // Both passes said the same: their thousand notes and the count of the rest are listed once.
    ASSERT_EQ(doc["diagnostics"].size(), 1003u) << codes(doc).substr(0, 200);
    EXPECT_EQ(doc["diagnostics"][999]["message"], "1000");
    EXPECT_EQ(doc["diagnostics"][1000],
              nlohmann::json::parse(R"j({"code":"PAWN_MESSAGES_DROPPED","message":"29000 more compiler messages )j"
                                    R"j(dropped after the first 1000 (0 errors, 0 warnings, 29000 notes)",)j"
                                    R"j("severity":"note","source":"pawn"})j"));
    EXPECT_EQ(doc["diagnostics"][1001]["code"], "BUILD_STACK_ESTIMATE_MISSING");
    EXPECT_EQ(doc["diagnostics"][1002]["code"], "PAWN_PROTOCOL_ERROR");

    // One line of 16 MiB of NUL bytes is quoted by its first 4 KiB.
    outcome = runWith(workerScript("cat >/dev/null\nhead -c 16000000 /dev/zero >&2\nexit 3\n"), {"build", "project"});
    doc = document(outcome);
    EXPECT_EQ(outcome.status, 1) << outcome.out.substr(0, 300);
    EXPECT_EQ(codes(doc), "PAWN_UNKNOWN PAWN_CRASH ");
    EXPECT_EQ(doc["diagnostics"][0]["message"], std::string(4096, '\0'));
    EXPECT_LT(outcome.out.size(), 30000u);
}

// A build killed outright leaves its folders and temporaries; the next build removes them, and
// nothing else.
TEST_F(QorccHostileInput, FoldersOfAKilledBuildGoWithTheNextBuild) {
    // The worker kills the build that started it, in the middle of its first pass.
    Outcome outcome = runWith(workerScript("kill -KILL $PPID\ncat >/dev/null\n"), {"build", "project"});
    EXPECT_EQ(outcome.out, "");
    const std::vector<std::string> left = listing(root_ / "tmp");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind("qorcc-image-", 0), 0u) << left[0];

    // A staging folder beside the artifact, as a build killed while writing leaves it.
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const fs::path staging = project / (".qorcc-build-" + std::to_string(ended) + "-Ab12Cd");
    fs::create_directory(staging);
    write(staging / "ColdChain.bin", "partial");
    // A temporary of project.inc, as a build killed while writing it leaves it; and what only looks
    // like one: a live process's, another file's, a name of another pattern.
    const fs::path temporary = project / ("project.inc.tmp." + std::to_string(ended) + ".0");
    write(temporary, "partial");
    const std::vector<std::string> others = {
        "project.inc.tmp." + std::to_string(::getpid()) + ".0",
        "main.p.tmp." + std::to_string(ended) + ".0",
        "project.inc.tmp." + std::to_string(ended) + ".old",
    };
    for (const std::string& name : others) write(project / name, "not the build's");
    std::vector<std::string> expected = {"ColdChain.bin", "main.p", "project.inc", "tw_natives.inc", "tw_project.json"};
    expected.insert(expected.end(), others.begin(), others.end());
    std::sort(expected.begin(), expected.end());

    outcome = run({"build", "project"});
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_TRUE(listing(root_ / "tmp").empty());
    EXPECT_EQ(listing(project), expected);
    for (const std::string& name : others) EXPECT_EQ(slurp(project / name), "not the build's") << name;
}

}  // namespace
}  // namespace qorcc::e2e
