// qorcc run under an address-space limit (prlimit --as) on a project whose file is large: memory
// that runs out is the document with "ok" false and a failure status, with no artifact left, and a
// limit twice the build's peak is enough. Built only without the sanitizers: their allocators
// reserve terabytes of shadow memory and never throw, so no limit can be tried with them.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

#include "tests/e2e/qorcc/QorccRun.h"

namespace qorcc::e2e {
namespace {

const fs::path PRLIMIT = "/usr/bin/prlimit";

class QorccMemoryLimit : public QorccRun {
protected:
    Outcome buildUnder(long limitKiB) const {
        Invocation limited = invocation({"--as=" + std::to_string(limitKiB * 1024), "--", EXECUTABLE.string(), "build",
                                         "project"});
        limited.executable = PRLIMIT;
        limited.argv0 = "prlimit";
        return launch(limited);
    }
};

TEST_F(QorccMemoryLimit, TooLittleIsADocumentTwiceThePeakBuilds) {
    if (!fs::exists(PRLIMIT)) GTEST_SKIP() << "prlimit (util-linux) is not installed";
    // A 12 MB project file, nearly all of it one text under the key the editor keeps for what it
    // does not know: a build peak of about 60 MB, nearly all of it the file and the JSON library's
    // reading of that text.
    nlohmann::json file = nlohmann::json::parse(slurp(project / "tw_project.json"));
    file["_unknown"] = std::string(12'000'000, 'x');
    write(project / "tw_project.json", file.dump());

    constexpr long TWICE_THE_PEAK_KIB = 160 * 1024;
    const Outcome fitting = buildUnder(TWICE_THE_PEAK_KIB);
    ASSERT_EQ(fitting.status, 0) << fitting.out.substr(0, 400) << fitting.err;
    EXPECT_EQ(document(fitting)["ok"], true);
    // The limit was at least twice what the build held; should it come to need more, the limit
    // above is raised with it.
    EXPECT_GE(TWICE_THE_PEAK_KIB, 2 * fitting.peakKiB);
    fs::remove(project / "ColdChain.bin");
    fs::remove(project / "project.inc");

    const Outcome starved = buildUnder(fitting.peakKiB * 3 / 4);
    EXPECT_EQ(starved.status, 3);
    EXPECT_EQ(starved.out, R"({"diagnostics":[{"code":"CLI_OUT_OF_MEMORY","message":"out of memory while building the )"
                           R"(project","severity":"error","source":"qorcc"}],"ok":false})"
                           "\n");
    EXPECT_FALSE(fs::exists(project / "ColdChain.bin"));
}

// Writes `before`, then `empty` containers, comma-separated, in an array of `bytes` in all, then
// `after`, a piece at a time: a child's peak memory counts the parent's at the fork, so the test
// holds none of it.
std::uint64_t writeEmptyContainers(const fs::path& file, const std::string& before, const char* empty,
                                   std::uint64_t bytes, const std::string& after) {
    std::ofstream out(file, std::ios::binary);
    out << before << '[' << empty;
    std::string piece;
    for (int i = 0; i < 4096; ++i) (piece += ',') += empty;
    std::uint64_t written = 1 + 2;
    while (written + piece.size() + 1 <= bytes) {
        out << piece;
        written += piece.size();
    }
    for (; written + 3 + 1 <= bytes; written += 3) out << ',' << empty;
    out << ']' << after;
    return written + 1;
}

// A file of empty objects or empty arrays, whose document would take some thirty times the text,
// is refused at no more than three times its size as the project file and as the worker's
// manifest, and read (not kept) under a key the loader never looks at. bench/hostile-files.sh
// gives the figures for 60 MiB.
TEST_F(QorccMemoryLimit, AFileOfEmptyContainersCostsAtMostThreeTimesItsSize) {
    constexpr std::uint64_t MIB = 1 << 20;
    const auto allowance = [](std::uint64_t bytes) { return std::to_string((bytes + bytes / 2) >> 20) + " MiB"; };
    const std::string shipped = slurp(project / "tw_project.json");
    const fs::path worker = root_ / "worker.sh";
    const fs::path manifest = root_ / "manifest.json";
    write(worker, "#!/bin/sh\ncat >/dev/null\ncat " + manifest.string() + "\n");
    fs::permissions(worker, fs::perms::owner_all);
    for (const char* empty : {"{}", "[]"}) {
        const std::uint64_t file = writeEmptyContainers(project / "tw_project.json", "", empty, 24 * MIB, "");
        const long threeTimesKiB = static_cast<long>(3 * file / 1024);
        const Outcome refused = run({"validate", "project"});
        EXPECT_EQ(refused.status, 1) << empty;
        EXPECT_EQ(document(refused)["diagnostics"][0]["message"],
                  "failed to load tw_project.json: JSON_PARSE_FAILED: needs more than " + allowance(file) +
                      " of memory to read")
            << empty;
        EXPECT_LE(refused.peakKiB, threeTimesKiB) << empty;

        // Under the key never read it costs nothing of its own, where it used to be refused.
        writeEmptyContainers(project / "tw_project.json", shipped.substr(0, shipped.rfind('}')) + R"(, "_unknown": )",
                             empty, 24 * MIB, "}");
        const Outcome read = run({"validate", "project"});
        EXPECT_EQ(read.status, 0) << empty << ": " << read.out.substr(0, 400);

        // The worker's standard output is read up to 16 MiB.
        write(project / "tw_project.json", shipped);
        const std::uint64_t printed = writeEmptyContainers(manifest, "", empty, 15 * MIB, "");
        Invocation extract = invocation({"extract", "project"});
        extract.env["QORCC_PAWN_WORKER_PATH"] = worker.string();
        const Outcome manifestRefused = launch(extract);
        EXPECT_EQ(manifestRefused.status, 3) << empty;
        EXPECT_EQ(document(manifestRefused)["diagnostics"][0]["message"],
                  "PAWN_PROTOCOL: needs more than " + allowance(printed) + " of memory to read")
            << empty;
        EXPECT_LE(manifestRefused.peakKiB, static_cast<long>(3 * printed / 1024)) << empty;
    }
}

// The project as shipped builds under a limit far below what an allocator reserving address space
// ahead of the work needed to start (some 40 MiB).
TEST_F(QorccMemoryLimit, ALimitTheWorkFitsInIsEnough) {
    if (!fs::exists(PRLIMIT)) GTEST_SKIP() << "prlimit (util-linux) is not installed";
    const Outcome built = buildUnder(24 * 1024);
    ASSERT_EQ(built.status, 0) << built.out.substr(0, 400) << built.err;
    EXPECT_EQ(document(built)["ok"], true);
    EXPECT_TRUE(fs::exists(project / "ColdChain.bin"));
}

}  // namespace
}  // namespace qorcc::e2e
