// All-or-nothing file writes: claims beside the targets, locked while held, renamed onto them at the end.
#include "stvcc/cli/FileReplacement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>

namespace stvcc {

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t TEMPORARY_ATTEMPTS = 64;

std::string displayPath(const fs::path& path) {
    return path.string();
}

std::string refuseDestination(const fs::path& target) {
    std::error_code error;
    const fs::file_status status = fs::status(target, error);
    if (!error && fs::exists(status) && !fs::is_regular_file(status)) {
        return "cannot write " + displayPath(target) + ": the path is taken by something that is not a file";
    }
    fs::path parent = target.parent_path();
    if (parent.empty()) {
        parent = ".";
    }
    std::error_code parentError;
    if (!fs::is_directory(parent, parentError)) {
        return "cannot write " + displayPath(target) + ": directory " + displayPath(parent) + " does not exist";
    }
    return {};
}

std::string systemReason(int error) {
    return std::generic_category().message(error);
}

// Writes and closes through stdio so that a failing flush or close (a full disk) is seen; `error`
// takes the system's error of the first call that failed.
ReplacementFailure::Stage writeWhole(const fs::path& file, const std::string& content, bool text, int& error) {
    std::FILE* stream = std::fopen(file.c_str(), text ? "w" : "wb");
    if (stream == nullptr) {
        error = errno;
        return ReplacementFailure::Stage::Create;
    }
    error = 0;
    const auto keepFirst = [&error](bool done) {
        if (!done && error == 0) {
            error = errno != 0 ? errno : EIO;
        }
        return done;
    };
    errno = 0;
    bool whole = keepFirst(content.empty() || std::fwrite(content.data(), 1, content.size(), stream) == content.size());
    whole = keepFirst(std::fflush(stream) == 0) && whole;
    whole = keepFirst(std::fclose(stream) == 0) && whole;
    return whole ? ReplacementFailure::Stage::None : ReplacementFailure::Stage::Write;
}

fs::path temporaryName(const fs::path& target, std::int32_t attempt) {
    fs::path directory = target;
    directory += attempt == 0 ? std::string(".stvcc-new") : ".stvcc-new-" + std::to_string(attempt);
    return directory;
}

bool sameFile(const struct stat& first, const struct stat& second) {
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// An open, locked descriptor of the directory this run has just created, or -1 when the
// directory is not the one at that path any more (a run that took it for stale removed it).
int lockDirectory(const fs::path& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat held {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || ::lstat(directory.c_str(), &named) != 0 ||
        !sameFile(held, named)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool before(const timespec& time, const timespec& reference) {
    return time.tv_sec < reference.tv_sec || (time.tv_sec == reference.tv_sec && time.tv_nsec < reference.tv_nsec);
}

// Removes the temporary directory of a run that ended without releasing it. Only what such a run
// leaves is touched: a directory (not a link to one) of this user, locked by no run, unchanged
// since before `began` and holding at most the file it was to write. A second's grace covers a
// run that has created its directory and is about to lock it.
void removeIfStale(const fs::path& directory, const std::string& fileName, const timespec& began) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat held {};
    timespec cutoff = began;
    cutoff.tv_sec -= 1;
    bool stale = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && held.st_uid == ::geteuid() &&
                 before(held.st_mtim, cutoff);
    if (stale) {
        std::error_code error;
        for (fs::directory_iterator entry(directory, error), end; !error && entry != end; entry.increment(error)) {
            stale = stale && entry->path().filename() == fileName;
        }
        stale = stale && !error;
    }
    if (stale) {
        ::unlinkat(fd, fileName.c_str(), 0);
        ::rmdir(directory.c_str());
    }
    ::close(fd);
}

void releaseAll(std::vector<TemporaryClaim>& claims) {
    for (const TemporaryClaim& claim : claims) {
        releaseTemporary(claim);
    }
    claims.clear();
}

// Claims a temporary beside every target (into `claims`), writes each, then renames them all.
ReplacementFailure replaceClaimed(const std::vector<PendingFile>& files, std::vector<TemporaryClaim>& claims) {
    ReplacementFailure failure;
    claims.reserve(files.size());
    for (std::size_t index = 0; index < files.size(); ++index) {
        TemporaryClaim claim = claimTemporaryBeside(files[index].path, TEMPORARY_ATTEMPTS);
        if (claim.directory.empty()) {
            releaseAll(claims);
            failure.stage = ReplacementFailure::Stage::Claim;
            failure.index = index;
            failure.detail = claim.error != 0 ? systemReason(claim.error) : std::string();
            return failure;
        }
        claims.push_back(claim);
        int error = 0;
        const auto stage = writeWhole(claim.file, files[index].content, files[index].text, error);
        if (stage != ReplacementFailure::Stage::None) {
            releaseAll(claims);
            failure.stage = stage;
            failure.index = index;
            failure.detail = systemReason(error);
            failure.temporaryFile = claim.file;
            return failure;
        }
    }

    for (std::size_t index = 0; index < files.size(); ++index) {
        std::error_code error;
        fs::rename(claims[index].file, files[index].path, error);
        if (error) {
            releaseAll(claims);
            failure.stage = ReplacementFailure::Stage::Rename;
            failure.index = index;
            failure.detail = error.message();
            failure.replaced = index;
            return failure;
        }
    }
    releaseAll(claims);
    return failure;
}

}  // namespace

TemporaryClaim claimTemporaryBeside(const fs::path& target, std::int32_t attempts) {
    const std::string fileName = target.filename().string();
    timespec began{};
    ::clock_gettime(CLOCK_REALTIME, &began);
    for (std::int32_t attempt = 0; attempt < attempts; ++attempt) {
        removeIfStale(temporaryName(target, attempt), fileName, began);
    }
    for (std::int32_t attempt = 0; attempt < attempts; ++attempt) {
        const fs::path directory = temporaryName(target, attempt);
        if (::mkdir(directory.c_str(), 0700) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            // A folder that cannot be written (or a full disk) fails every name alike.
            TemporaryClaim refused;
            refused.error = errno;
            return refused;
        }
        const int lock = lockDirectory(directory);
        if (lock >= 0) {
            return TemporaryClaim{directory, directory / target.filename(), lock};
        }
    }
    return {};
}

void releaseTemporary(const TemporaryClaim& claim) {
    if (claim.directory.empty()) {
        return;
    }
    std::error_code ignored;
    fs::remove_all(claim.directory, ignored);
    if (claim.lock >= 0) {
        ::close(claim.lock);
    }
}

ReplacementFailure replaceFiles(const std::vector<PendingFile>& files) {
    ReplacementFailure failure;
    for (std::size_t index = 0; index < files.size(); ++index) {
        std::string refusal = refuseDestination(files[index].path);
        if (!refusal.empty()) {
            failure.stage = ReplacementFailure::Stage::Destination;
            failure.index = index;
            failure.detail = std::move(refusal);
            return failure;
        }
    }

    std::vector<TemporaryClaim> claims;
    // Memory that runs out part way leaves no temporary beside a target; what was already renamed
    // into place stays, as after a failed rename.
    try {
        return replaceClaimed(files, claims);
    } catch (...) {
        releaseAll(claims);
        throw;
    }
}

namespace {

// A single target reports a failed rename without the group's account of what was replaced.
std::string describeFailure(const ReplacementFailure& failure, const std::vector<PendingFile>& files, bool group) {
    const std::string target = failure.index < files.size() ? displayPath(files[failure.index].path) : "";
    switch (failure.stage) {
        case ReplacementFailure::Stage::None: return {};
        case ReplacementFailure::Stage::Destination: return failure.detail;
        case ReplacementFailure::Stage::Claim:
            return "cannot write " + target + ": " +
                   (failure.detail.empty() ? "every temporary name beside it is taken" : failure.detail);
        case ReplacementFailure::Stage::Create:
            return "cannot create " + displayPath(failure.temporaryFile) + ": " + failure.detail;
        case ReplacementFailure::Stage::Write:
            return "cannot write " + displayPath(failure.temporaryFile) + ": " + failure.detail;
        case ReplacementFailure::Stage::Rename: break;
    }
    std::string message = "cannot replace " + target + ": " + failure.detail;
    if (!group) {
        return message;
    }
    if (failure.replaced == 0) {
        return message + "; nothing was replaced";
    }
    message += "; already replaced: ";
    for (std::size_t index = 0; index < failure.replaced; ++index) {
        message += (index == 0 ? "" : ", ") + displayPath(files[index].path);
    }
    return message;
}

}  // namespace

std::string writeFileReplacing(const std::string& target, const std::string& content) {
    const std::vector<PendingFile> files{PendingFile{target, content, false}};
    return describeFailure(replaceFiles(files), files, false);
}

std::string writeFilesReplacing(const std::vector<PendingFile>& files) {
    return describeFailure(replaceFiles(files), files, true);
}

}  // namespace stvcc
