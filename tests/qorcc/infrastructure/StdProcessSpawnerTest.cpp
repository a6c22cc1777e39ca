// The spawner with real children (the stand-in worker told how to behave through its
// environment): every way a run ends, with short limits so the suite stays fast.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "qorcc/infrastructure/StdProcessSpawner.h"
#include "tests/qorcc/infrastructure/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace qorcc;
using ports::SpawnOutcome;
using ports::SpawnRequest;
using ports::SpawnResult;

SpawnRequest workerIn(const std::string& mode) {
    SpawnRequest request;
    request.executable = QORCC_TEST_WORKER;
    request.env["QORCC_TEST_WORKER_MODE"] = mode;
    request.wallTimeoutMs = 10000;
    request.idleTimeoutMs = 10000;
    return request;
}

std::string text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

SpawnResult run(const SpawnRequest& request) {
    return infrastructure::StdProcessSpawner().runOnce(request);
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Gone, or a zombie waiting for a parent that is not us.
bool processEnded(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && line.substr(close + 2, 1) == "Z";
}

TEST(StdProcessSpawner, AMissingExecutableStartsNothing) {
    SpawnRequest request = workerIn("echo");
    request.executable = "/nonexistent/qorcc-pawn-worker";
    try {
        run(request);
        FAIL() << "nothing thrown";
    } catch (const ports::ProcessSpawnError& error) {
        EXPECT_EQ(error.code(), ports::ProcessSpawnError::kExecutableNotFound);
        EXPECT_STREQ(error.what(), "executable not found: /nonexistent/qorcc-pawn-worker");
    }
}

TEST(StdProcessSpawner, AnExecutableThatCannotRunEndsWith127) {
    SpawnRequest request = workerIn("echo");
    request.executable = fs::temp_directory_path();
    const SpawnResult result = run(request);
    EXPECT_EQ(result.outcome, SpawnOutcome::Exited);
    EXPECT_EQ(result.exitCode, 127);
    EXPECT_TRUE(result.stdoutBytes.empty());
    EXPECT_TRUE(result.stderrBytes.empty());
}

// A megabyte each way: neither side may block the other.
TEST(StdProcessSpawner, FeedsInputAndCollectsOutputTogether) {
    SpawnRequest request = workerIn("echo");
    for (int i = 0; i < (1 << 20); ++i) request.stdinBytes.push_back(static_cast<std::uint8_t>(i * 7));
    SpawnResult result = run(request);
    EXPECT_EQ(result.outcome, SpawnOutcome::Exited);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.stdoutBytes, request.stdinBytes);

    request.stdinBytes.clear();
    result = run(request);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.stdoutBytes.empty());
}

TEST(StdProcessSpawner, EnvironmentWorkingDirectoryAndDescriptors) {
    setenv("A", "0", 1);
    setenv("B", "2", 1);
    SpawnRequest request = workerIn("env");
    request.env["A"] = "1";
    const std::string env = text(run(request).stdoutBytes);
    EXPECT_EQ(env.find("A=0\n"), std::string::npos);
    ASSERT_NE(env.find("B=2\n"), std::string::npos);
    ASSERT_NE(env.find("\nA=1\n"), std::string::npos);
    EXPECT_LT(env.find("B=2\n"), env.find("\nA=1\n"));
    EXPECT_LT(env.find("\nA=1\n"), env.find("QORCC_TEST_WORKER_MODE=env\n"));
    unsetenv("A");
    unsetenv("B");

    qorcctest::TempDir dir;
    request = workerIn("pwd");
    request.workingDir = dir.path();
    EXPECT_EQ(text(run(request).stdoutBytes), fs::canonical(dir.path()).string() + "\n");

    // A descriptor this process holds open does not reach the child.
    const int held = ::open("/dev/null", O_RDONLY);
    ASSERT_GT(held, 2);
    EXPECT_EQ(text(run(workerIn("fds")).stdoutBytes), "0\n1\n2\n");
    ::close(held);
}

TEST(StdProcessSpawner, ExitStatusAndSignal) {
    SpawnResult result = run(workerIn("exit=3"));
    EXPECT_EQ(result.outcome, SpawnOutcome::Exited);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_FALSE(result.signal.has_value());
    EXPECT_EQ(text(result.stderrBytes), "qorcc-pawn-worker: failing on request\n");

    result = run(workerIn("signal=11"));
    EXPECT_EQ(result.outcome, SpawnOutcome::Signalled);
    EXPECT_EQ(result.signal, 11);
    EXPECT_FALSE(result.exitCode.has_value());
}

// Killing at once races the child's own setpgid: the kill must reach it either way, or the
// final wait would never return.
TEST(StdProcessSpawner, AZeroWallLimitKillsAtOnce) {
    for (int i = 0; i < 10; ++i) {
        SpawnRequest request = workerIn("silence");
        request.wallTimeoutMs = 0;
        const SpawnResult result = run(request);
        EXPECT_EQ(result.outcome, SpawnOutcome::WallTimeout);
        EXPECT_FALSE(result.exitCode.has_value());
        EXPECT_FALSE(result.signal.has_value());
    }
}

TEST(StdProcessSpawner, SilenceAndTrickle) {
    SpawnRequest request = workerIn("silence");
    request.idleTimeoutMs = 200;
    SpawnResult result = run(request);
    EXPECT_EQ(result.outcome, SpawnOutcome::IdleTimeout);
    EXPECT_GE(result.durationMs, 200);
    EXPECT_LT(result.durationMs, 10000);

    // Every byte restarts the idle limit, so only the wall limit ends a steady trickle.
    request = workerIn("trickle=40");
    request.idleTimeoutMs = 400;
    request.wallTimeoutMs = 600;
    result = run(request);
    EXPECT_EQ(result.outcome, SpawnOutcome::WallTimeout);
    EXPECT_GE(result.stdoutBytes.size(), 3u);
    EXPECT_EQ(text(result.stdoutBytes), std::string(result.stdoutBytes.size(), '.'));
}

TEST(StdProcessSpawner, OutputBeyondTheCap) {
    SpawnRequest request = workerIn("flood=" + std::to_string(20 << 20));
    const SpawnResult result = run(request);
    EXPECT_EQ(result.outcome, SpawnOutcome::OutputLimit);
    EXPECT_GT(result.stdoutBytes.size(), 16777216u);
    EXPECT_LE(result.stdoutBytes.size(), 16777216u + 4096);
}

// The child exits without reading: the write that fails must not end this process.
TEST(StdProcessSpawner, AChildThatIgnoresItsInput) {
    SpawnRequest request = workerIn("ignore-stdin");
    request.stdinBytes.assign(4 << 20, 'x');
    const SpawnResult result = run(request);
    EXPECT_EQ(result.outcome, SpawnOutcome::Exited);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(text(result.stdoutBytes), "ignored\n");
}

// Streams at their end leave the poll set: waiting for the idle limit costs no processor time.
TEST(StdProcessSpawner, AChildThatClosesItsPipesAndLingers) {
    SpawnRequest request = workerIn("close-pipes");
    request.idleTimeoutMs = 600;
    const double cpuBefore = cpuSeconds();
    const SpawnResult result = run(request);
    const double cpuUsed = cpuSeconds() - cpuBefore;
    EXPECT_EQ(result.outcome, SpawnOutcome::IdleTimeout);
    EXPECT_LT(cpuUsed, 0.2) << "the wait for the idle limit spins";
}

// The child's end is seen although a process it started still holds the pipes open.
TEST(StdProcessSpawner, AChildThatLeavesItsPipesToAnother) {
    SpawnRequest request = workerIn("orphan");
    request.idleTimeoutMs = 5000;
    const SpawnResult result = run(request);
    EXPECT_EQ(result.outcome, SpawnOutcome::Exited);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_LT(result.durationMs, 1500);
}

// Everything the child started goes with it.
TEST(StdProcessSpawner, TheLimitEndsTheWholeProcessGroup) {
    SpawnRequest request = workerIn("grandchild");
    request.wallTimeoutMs = 500;
    const SpawnResult result = run(request);
    EXPECT_EQ(result.outcome, SpawnOutcome::WallTimeout);
    std::string pid = text(result.stdoutBytes);
    ASSERT_FALSE(pid.empty());
    pid.pop_back();
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
        ended = processEnded(pid);
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended) << "grandchild " << pid << " survived";
}

}  // namespace
