// Runs the real stvcc in a test's own work folder, under limits, and collects status, output and peak memory.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace stvcc::e2e {

namespace fs = std::filesystem;

// What one run of the real executable did.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
    // The most memory the run held at once (its resident set, as /usr/bin/time -v reports it).
    long peakKiB = 0;
};

struct RunLimits {
    // RLIMIT_FSIZE for the run (SIGXFSZ left at its default, which the tools ignore themselves):
    // writes past it fail as on a full disk. Zero: no limit.
    rlim_t maxFileBytes = 0;
    // Run as user nobody when the test runs as the superuser, whom folder permissions do not bind.
    bool unprivileged = false;
    // Variables set for the run ("TMPDIR", "/some/where"), on top of the inherited environment.
    std::vector<std::pair<std::string, std::string>> environment = {};
    // A run still going after this long is killed (and has no status), so that a run that waits
    // for ever fails its test instead of stalling the suite.
    unsigned timeoutSeconds = 120;
    // Where standard output goes instead of the capture file (such as /dev/full); empty: captured.
    std::string stdoutPath = {};
};

inline std::string slurp(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The user and group ids of nobody, as the tests use them.
constexpr uid_t NOBODY_ID = 65534;

// Runs `executable` with argv[0] "stvcc" and `args` in `workDir`, with standard input empty and no
// script key in the environment. Standard output and error are collected through files in
// `captureDir`, so the work directory holds only what the run itself writes.
inline Outcome runProcess(const fs::path& executable, const std::vector<std::string>& args, const fs::path& workDir,
                          const fs::path& captureDir, RunLimits limits = {}) {
    const fs::path outPath = captureDir / "stdout";
    const fs::path errPath = captureDir / "stderr";
    std::vector<std::string> argvText{"stvcc"};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& text : argvText) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const fs::path stdoutTarget = limits.stdoutPath.empty() ? outPath : fs::path(limits.stdoutPath);
        const int out = open(stdoutTarget.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(workDir.c_str()) != 0) {
            _exit(127);
        }
        unsetenv("STAVROLUX_SCRIPT_KEY_HEX");
        for (const auto& [name, value] : limits.environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        if (limits.maxFileBytes != 0) {
            const rlimit limit{limits.maxFileBytes, limits.maxFileBytes};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (limits.unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(NOBODY_ID) != 0 || setuid(NOBODY_ID) != 0)) {
            _exit(127);
        }
        alarm(limits.timeoutSeconds);
        execv(executable.c_str(), argv.data());
        _exit(127);
    }
    Outcome outcome;
    int status = 0;
    rusage usage{};
    if (child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status)) {
        outcome.status = WEXITSTATUS(status);
    }
    outcome.peakKiB = usage.ru_maxrss;
    outcome.out = limits.stdoutPath.empty() ? slurp(outPath) : std::string();
    outcome.err = slurp(errPath);
    return outcome;
}

// A test that runs the executable in a work directory of its own under the build tree, with the
// captured output beside it; both stay after a failure for a look and go otherwise.
class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = fs::path(STV_BINARY_DIR) / "e2e-work" / (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "capture");
        fs::create_directories(m_root / "work");
        m_work = fs::canonical(m_root / "work");
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(m_root);
    }
    Outcome runIn(const fs::path& executable, const std::vector<std::string>& args, RunLimits limits = {}) const {
        return runProcess(executable, args, m_work, m_root / "capture", limits);
    }

    fs::path m_root;
    fs::path m_work;
};

}  // namespace stvcc::e2e
