// qorcc build under address-space limits just above the least it starts with: whatever the limit
// allows, a build that answers with its document leaves no temporary behind, in the project or in
// the temporary folder. Built only without the sanitizers, whose allocators cannot run under a limit.
#include <gtest/gtest.h>

#include "tests/e2e/qorcc/QorccRun.h"

namespace qorcc::e2e {
namespace {

const fs::path PRLIMIT = "/usr/bin/prlimit";

class QorccCleanupUnderLimit : public QorccRun {
protected:
    Outcome buildUnder(long limitKiB) const {
        Invocation limited =
            invocation({"--as=" + std::to_string(limitKiB * 1024), "--", EXECUTABLE.string(), "build", "project"});
        limited.executable = PRLIMIT;
        limited.argv0 = "prlimit";
        return launch(limited);
    }

    // What a run left that no run should leave: its temporaries, in the project or the temporary folder.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> left;
        for (const std::string& name : listing(project)) {
            if (name.find("qorcc-") != std::string::npos || name.find(".tmp.") != std::string::npos) {
                left.push_back(name);
            }
        }
        for (const std::string& name : listing(root_ / "tmp")) left.push_back("tmp/" + name);
        return left;
    }

    // Clears what a run ended by the system (no document) may leave, so each run starts alike.
    void clearLeftovers() const {
        for (const std::string& name : leftovers()) {
            fs::remove_all(name.starts_with("tmp/") ? root_ / name : project / name);
        }
    }
};

TEST_F(QorccCleanupUnderLimit, EveryAnsweredBuildLeavesNoTemporary) {
    if (!fs::exists(PRLIMIT)) GTEST_SKIP() << "prlimit (util-linux) is not installed";
    // The least limit the build answers under at all, to 16 KiB: below it the loader or the start
    // fails, above it the build answers.
    long silentKiB = 4 * 1024;
    long floorKiB = 64 * 1024;
    ASSERT_TRUE(buildUnder(floorKiB).out.starts_with("{")) << "the build does not answer under 64 MiB";
    while (floorKiB - silentKiB > 16) {
        const long middleKiB = (silentKiB + floorKiB) / 2;
        const bool answers = buildUnder(middleKiB).out.starts_with("{");
        clearLeftovers();
        (answers ? floorKiB : silentKiB) = middleKiB;
    }

    // From just below it to 256 KiB above, in 16 KiB steps: memory runs out at every point of the
    // build in turn, its last writes and their clean-up included.
    int answered = 0;
    for (long limitKiB = floorKiB - 32; limitKiB <= floorKiB + 256; limitKiB += 16) {
        fs::remove(project / "ColdChain.bin");
        const Outcome outcome = buildUnder(limitKiB);
        if (!outcome.out.starts_with("{")) {
            clearLeftovers();
            continue;
        }
        ++answered;
        const nlohmann::json doc = nlohmann::json::parse(outcome.out, nullptr, false);
        EXPECT_EQ(leftovers(), std::vector<std::string>{}) << limitKiB << " KiB, status " << outcome.status;
        ASSERT_TRUE(doc.is_object()) << limitKiB << " KiB: " << outcome.out;
        EXPECT_EQ(fs::exists(project / "ColdChain.bin"), doc.value("ok", false)) << limitKiB << " KiB";
        clearLeftovers();
    }
    EXPECT_GT(answered, 0);
}

}  // namespace
}  // namespace qorcc::e2e
