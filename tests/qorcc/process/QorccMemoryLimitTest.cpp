// qorcc run under an address-space limit (prlimit --as) on a project whose file is large: memory
// that runs out is the document with "ok" false and a failure status, with no artifact left, and a
// limit twice the build's peak is enough. Built only without the sanitizers: their allocators
// reserve terabytes of shadow memory and never throw, so no limit can be tried with them.
#include <gtest/gtest.h>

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
    // A 7 MB project file, most of it under the key the editor keeps for what it does not know:
    // a build peak of about 67 MB, nearly all of it the file's document.
    nlohmann::json file = nlohmann::json::parse(slurp(project / "tw_project.json"));
    nlohmann::json kept = nlohmann::json::array();
    for (int i = 0; i < 300000; ++i) kept.push_back({{"name", "value-" + std::to_string(1000000 + i)}});
    file["_unknown"] = std::move(kept);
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
