// The editor server run as a child process over pipes, optionally under a launcher such as prlimit.
#pragma once

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/stvcc/StvccProcess.h"

namespace stvcc::e2e {

// `stvcc --server` as a child process: its standard input and output are pipes the test holds,
// its standard error goes to a file read at the end. A launcher (`prlimit --as=… --`) runs it
// when one is given.
class ServerProcess {
public:
    ServerProcess(const fs::path& executable, const std::vector<std::string>& args, const fs::path& workDir,
                  const fs::path& captureDir, const std::vector<std::string>& launcher = {})
        : m_errPath(captureDir / "stderr") {
        int toChild[2];
        int fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
            return;
        }
        std::vector<std::string> argvText = launcher;
        argvText.push_back(launcher.empty() ? "stvcc" : executable.string());
        argvText.push_back("--server");
        argvText.insert(argvText.end(), args.begin(), args.end());
        const std::string program = launcher.empty() ? executable.string() : launcher.front();
        std::vector<char*> argv;
        for (std::string& text : argvText) {
            argv.push_back(text.data());
        }
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            const int err = open(m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err < 0 || dup2(toChild[0], 0) < 0 || dup2(fromChild[1], 1) < 0 || dup2(err, 2) < 0 ||
                chdir(workDir.c_str()) != 0) {
                _exit(127);
            }
            close(toChild[0]);
            close(toChild[1]);
            close(fromChild[0]);
            close(fromChild[1]);
            unsetenv("STAVROLUX_SCRIPT_KEY_HEX");
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        m_in = toChild[1];
        m_out = fromChild[0];
        fcntl(m_in, F_SETFL, fcntl(m_in, F_GETFL) | O_NONBLOCK);
        // A child that died early must not kill the test with SIGPIPE.
        signal(SIGPIPE, SIG_IGN);
    }

    ~ServerProcess() {
        closeInput();
        if (m_out >= 0) {
            close(m_out);
        }
        if (m_pid > 0 && !m_status) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Writes all of `text` to the server's standard input, collecting its answers meanwhile so
    // that a long exchange cannot fill both pipes and stall.
    bool send(std::string_view text) {
        while (!text.empty()) {
            pollfd watched[2] = {{m_in, POLLOUT, 0}, {m_out, POLLIN, 0}};
            if (poll(watched, 2, 60000) <= 0) {
                return false;
            }
            if ((watched[1].revents & POLLIN) != 0) {
                char chunk[65536];
                const ssize_t got = read(m_out, chunk, sizeof chunk);
                if (got > 0) {
                    m_pending.append(chunk, static_cast<std::size_t>(got));
                }
            }
            if ((watched[0].revents & (POLLERR | POLLHUP)) != 0) {
                return false;
            }
            if ((watched[0].revents & POLLOUT) != 0) {
                const ssize_t written = write(m_in, text.data(), text.size());
                if (written < 0 && errno != EINTR && errno != EAGAIN) {
                    return false;
                }
                if (written > 0) {
                    text.remove_prefix(static_cast<std::size_t>(written));
                }
            }
        }
        return true;
    }

    void closeInput() {
        if (m_in >= 0) {
            close(m_in);
            m_in = -1;
        }
    }

    // The next answer line without its line feed, or nothing when none arrives in time.
    std::optional<std::string> readLine(int timeoutMs = 10000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const std::size_t feed = m_pending.find('\n', m_taken);
            if (feed != std::string::npos) {
                std::string line = m_pending.substr(m_taken, feed - m_taken);
                m_taken = feed + 1;
                return line;
            }
            m_pending.erase(0, m_taken);
            m_taken = 0;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd watched{m_out, POLLIN, 0};
            if (left.count() <= 0 || poll(&watched, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            char chunk[65536];
            const ssize_t got = read(m_out, chunk, sizeof chunk);
            if (got <= 0) {
                return std::nullopt;
            }
            m_pending.append(chunk, static_cast<std::size_t>(got));
        }
    }

    // Closes the input, collects every remaining answer line and the exit status.
    std::vector<std::string> finish() {
        closeInput();
        std::vector<std::string> lines;
        while (auto line = readLine(60000)) {
            lines.push_back(std::move(*line));
        }
        int status = 0;
        rusage usage{};
        if (wait4(m_pid, &status, 0, &usage) == m_pid && WIFEXITED(status)) {
            m_status = WEXITSTATUS(status);
        } else {
            m_status = -1;
        }
        m_peakKiB = usage.ru_maxrss;
        return lines;
    }

    // Only after finish().
    int status() const { return m_status.value_or(-1); }
    // The most memory the server held at once (its resident set), in KiB.
    long peakKiB() const { return m_peakKiB; }
    std::string err() const { return slurp(m_errPath); }

private:
    fs::path m_errPath;
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_pending;  // answers read, from m_taken on not yet returned
    std::size_t m_taken = 0;
    std::optional<int> m_status;
    long m_peakKiB = 0;
};

}  // namespace stvcc::e2e
