// Writing working files without following symbolic links, and creating private working folders.
#include "stvcc/scripts/WorkingFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace stvcc::adapters {

// Uses POSIX calls directly to write a file in full and to create a new folder. The two functions
// signal failure in opposite ways: an empty string means success from the first and failure from
// the second.
std::string writeWorkingFile(const std::string& path, std::string_view content) {
    auto failure = [&](int error) { return "cannot write " + path + ": " + std::strerror(error); };
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return failure(errno);
    }
    std::size_t written = 0;
    while (written < content.size()) {
        // One call may take only part of the content, so the loop goes on from `written`; an
        // interrupted call is repeated.
        const ssize_t now = ::write(fd, content.data() + written, content.size() - written);
        if (now < 0 && errno == EINTR) {
            continue;
        }
        if (now <= 0) {
            // errno is saved before close can change it; a write of 0 bytes sets none, so it is
            // reported as a full disk.
            const int error = now < 0 ? errno : ENOSPC;
            ::close(fd);
            return failure(error);
        }
        written += static_cast<std::size_t>(now);
    }
    // Some file systems report a failed write only on close.
    if (::close(fd) != 0) {
        return failure(errno);
    }
    return {};
}

std::string createPrivateDirectory(const std::string& base, const std::string& prefix) {
    std::random_device random;
    // Any mkdir failure uses up an attempt, a missing base folder included.
    for (int attempt = 0; attempt < 16; ++attempt) {
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(random()));
        const std::string path = (std::filesystem::path(base) / (prefix + digits)).string();
        // mkdir fails on anything already there, a symbolic link included: the directory is ours.
        if (::mkdir(path.c_str(), 0700) == 0) {
            return path;
        }
    }
    return {};
}

}  // namespace stvcc::adapters
