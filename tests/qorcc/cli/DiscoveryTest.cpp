// Finding the worker and the natives include: the order of the candidates, and that a worker is
// never taken from the working directory or a project.
#include <gtest/gtest.h>

#include "qorcc/cli/Discovery.h"
#include "tests/qorcc/infrastructure/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace qorcc::cli;

class DiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::canonical(dir.path());
        fs::create_directories(root / "bin");
        fs::create_directories(root / "work/a/b/c/d/e/f");
        fs::create_directories(root / "project");
        inputs.executablePath = root / "bin/qorcc";
        inputs.workingDirectory = root / "work";
    }

    fs::path place(const fs::path& relative) {
        dir.write(relative.string(), "x");
        return root / relative;
    }

    qorcctest::TempDir dir;
    fs::path root;
    DiscoveryInputs inputs;
};

TEST_F(DiscoveryTest, WorkerFromTheVariableOrBesideTheRealExecutable) {
    EXPECT_EQ(findWorker(inputs), fs::path());
    // Planted where the old search looked: the working directory, its src/ and build/src/, a project.
    place("work/qorcc-pawn-worker");
    place("work/src/qorcc-pawn-worker");
    place("work/build/src/qorcc-pawn-worker");
    place("project/qorcc-pawn-worker");
    EXPECT_EQ(findWorker(inputs), fs::path());

    const fs::path beside = place("bin/qorcc-pawn-worker");
    EXPECT_EQ(findWorker(inputs), beside);
    inputs.workerPathVariable = (root / "nowhere").string();
    EXPECT_EQ(findWorker(inputs), root / "nowhere");  // taken as it stands
    inputs.workerPathVariable.clear();
    inputs.executablePath.clear();
    EXPECT_EQ(findWorker(inputs), fs::path());
}

TEST_F(DiscoveryTest, NativesInTheirOrder) {
    const fs::path project = root / "project";
    EXPECT_EQ(findNativesInc(project, inputs), fs::path());

    // Upward from the working directory: six folders, the working directory included.
    const fs::path far = place("work/resources/tw_natives.inc");
    inputs.workingDirectory = root / "work/a/b/c/d/e";
    EXPECT_EQ(findNativesInc(project, inputs), far);
    inputs.workingDirectory = root / "work/a/b/c/d/e/f";
    EXPECT_EQ(findNativesInc(project, inputs), fs::path());
    const fs::path nested = place("work/a/b/c/d/e/src/resources/tw_natives.inc");
    EXPECT_EQ(findNativesInc(project, inputs), nested);
    const fs::path first = place("work/a/b/c/d/e/resources/tw_natives.inc");
    EXPECT_EQ(findNativesInc(project, inputs), first);

    const fs::path beside = place("bin/tw_natives.inc");
    EXPECT_EQ(findNativesInc(project, inputs), beside);
    inputs.nativesIncPathVariable = (root / "nowhere.inc").string();
    EXPECT_EQ(findNativesInc(project, inputs), root / "nowhere.inc");
    const fs::path own = place("project/tw_natives.inc");
    EXPECT_EQ(findNativesInc(project, inputs), own);

    // From the root folder only the root is looked at.
    inputs = {};
    inputs.workingDirectory = "/";
    EXPECT_EQ(findNativesInc(root / "none", inputs), fs::path());
}

TEST(Discovery, WorkerSettings) {
    const qorcc::infrastructure::PawnWorkerConfig config = makeWorkerConfig("/w", 60);
    EXPECT_EQ(config.workerPath, "/w");
    EXPECT_EQ(config.wallTimeoutMs, 60000);
    EXPECT_EQ(config.idleTimeoutMs, 15000);
    EXPECT_EQ(config.outputLimitBytes, 16777216u);
}

}  // namespace
