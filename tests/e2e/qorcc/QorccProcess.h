// Runs the real qorcc executable as a process: chosen argv[0], working directory and environment
// changes, standard output and error collected through files.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/stvcc/StvccProcess.h"

namespace qorcc::e2e {

namespace fs = std::filesystem;
// What a run did, and reading a captured file, as the stvcc end-to-end tests have them.
using stvcc::e2e::Outcome;
using stvcc::e2e::slurp;

struct Invocation {
    fs::path executable;
    std::string argv0 = "qorcc";
    std::vector<std::string> args;
    fs::path workDir;
    // A value sets the variable, no value removes it; everything else is inherited.
    std::map<std::string, std::optional<std::string>> env;
    // RLIMIT_FSIZE for the run, SIGXFSZ left at its default; zero: no limit.
    rlim_t maxFileBytes = 0;
};

inline Outcome runProcess(const Invocation& run, const fs::path& captureDir) {
    const fs::path outPath = captureDir / "stdout";
    const fs::path errPath = captureDir / "stderr";
    std::vector<std::string> argvText{run.argv0};
    argvText.insert(argvText.end(), run.args.begin(), run.args.end());
    std::vector<char*> argv;
    for (std::string& text : argvText) argv.push_back(text.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(run.workDir.c_str()) != 0) {
            _exit(127);
        }
        for (const auto& [name, value] : run.env) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
        if (run.maxFileBytes != 0) {
            const rlimit limit{run.maxFileBytes, run.maxFileBytes};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
        }
        execv(run.executable.c_str(), argv.data());
        _exit(127);
    }
    Outcome outcome;
    int status = 0;
    rusage usage{};
    if (child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    outcome.peakKiB = usage.ru_maxrss;
    outcome.out = slurp(outPath);
    outcome.err = slurp(errPath);
    return outcome;
}

}  // namespace qorcc::e2e
