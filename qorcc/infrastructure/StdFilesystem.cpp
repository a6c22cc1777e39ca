// The file-system port over the platform: bounded reads, checked text, replacing writes, run folders.
#include "qorcc/infrastructure/StdFilesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <system_error>

#include "qorcc/ports/FileSystemError.h"

namespace qorcc::infrastructure {

namespace fs = std::filesystem;
using ports::FileSystemError;

std::atomic<std::uint64_t> StdFilesystem::counter_{0};

namespace {

// An open descriptor, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }

    int get() const { return fd_; }
    // Closes now, telling whether everything written reached the file.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Number of bytes that follow a UTF-8 lead byte, or -1 for a byte that cannot lead.
int followingBytes(std::uint8_t lead) {
    if (lead < 0x80) return 0;
    if ((lead & 0xE0) == 0xC0) return 1;
    if ((lead & 0xF0) == 0xE0) return 2;
    if ((lead & 0xF8) == 0xF0) return 3;
    return -1;
}

bool hasUtf8Structure(const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const int more = followingBytes(bytes[i]);
        if (more < 0 || bytes.size() - i - 1 < static_cast<std::size_t>(more)) return false;
        for (int k = 1; k <= more; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
        }
        i += 1 + static_cast<std::size_t>(more);
    }
    return true;
}

FileSystemError tooLarge(const std::string& path, std::uint64_t size) {
    return FileSystemError("FS_FILE_TOO_LARGE: " + path + " is " + std::to_string(size) +
                               " bytes, more than the " + std::to_string(ports::kMaxInputBytes) +
                               " bytes a project input may have",
                           path);
}

bool sameObject(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// How deep the folders a run makes go: a staging folder inside the image folder, and its files.
constexpr int kRunFolderDepth = 3;

// Removes the directory `name` (relative to `parent`) and what it holds, `depth` levels down at
// most, through descriptors and a buffer on the stack: no memory is allocated. False when
// something stays.
bool removeTree(int parent, const char* name, int depth) {
    const Descriptor folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0 || depth == 0) return false;
    alignas(dirent64) char buffer[2048];
    // Entries are read again from the start after each batch, since removing shifts what follows.
    for (bool removedSome = true; removedSome;) {
        removedSome = false;
        if (::lseek(folder.get(), 0, SEEK_SET) != 0) return false;
        const ssize_t got = ::getdents64(folder.get(), buffer, sizeof buffer);
        if (got < 0) return false;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            const std::string_view entryName(entry->d_name);
            if (entryName == "." || entryName == "..") continue;
            const bool gone = ::unlinkat(folder.get(), entry->d_name, 0) == 0 ||
                              ((errno == EISDIR || errno == EPERM) && removeTree(folder.get(), entry->d_name, depth - 1));
            if (!gone) return false;
            removedSome = true;
        }
    }
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

// What a run leaves in its directories: files, and directories of files one level down.
bool holdsOnlyRunFiles(const fs::path& directory, int depth) {
    std::error_code error;
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end; entry.increment(error)) {
        const fs::file_status status = entry->symlink_status(error);
        if (error) return false;
        if (fs::is_regular_file(status)) continue;
        if (depth == 0 || !fs::is_directory(status) || !holdsOnlyRunFiles(entry->path(), depth - 1)) return false;
    }
    return !error;
}

std::string systemReason(int error) {
    return std::generic_category().message(error);
}

// The process id a name carries after its prefix, followed by `separator` ("<pid>-<random>" for a
// directory, "<pid>.<number>" for a temporary file).
std::optional<pid_t> ownerPid(std::string_view rest, char separator) {
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (error != std::errc() || pid <= 0 || end == rest.data() + rest.size() || *end != separator) return std::nullopt;
    return pid;
}

// Whether the process of that id has ended; a process that still runs, or is not ours to ask
// about, keeps what it made.
bool hasEnded(pid_t pid) {
    return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The temporary a writeBytes of a process that has ended left: a regular file of this user (not a
// link) that nobody holds locked, named "<target>.tmp.<pid>.<number>". Removed under its lock.
void removeIfAbandonedFile(const fs::path& file, std::string_view rest) {
    const std::optional<pid_t> pid = ownerPid(rest, '.');
    if (!pid) return;
    const std::string_view number = rest.substr(rest.find('.') + 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) return;
    struct stat named {};
    if (::lstat(file.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid()) return;
    if (!hasEnded(*pid)) return;
    const Descriptor lock(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat held {};
    if (lock.get() < 0 || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(lock.get(), &held) != 0 ||
        !sameObject(held, named)) {
        return;
    }
    ::unlink(file.c_str());
}

// Removes what writeBytes of `target` left beside it in processes that were killed part way.
void removeAbandonedTemporaries(const fs::path& folder, const std::string& stem) noexcept {
    try {
        std::error_code error;
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            if (name.starts_with(stem)) removeIfAbandonedFile(entry->path(), std::string_view(name).substr(stem.size()));
        }
    } catch (...) {
        // Only memory exhaustion lands here; the next write tries again.
    }
}

// A directory mkdtemp made for a process that has ended: a directory of this user (not a link to
// one) whose process is gone and whose lock nobody holds, with nothing in it a run would not
// leave. Removed under its lock, so two runs never remove it at once.
void removeIfAbandoned(const fs::path& directory, pid_t pid) {
    struct stat named {};
    if (::lstat(directory.c_str(), &named) != 0 || !S_ISDIR(named.st_mode) || named.st_uid != ::geteuid()) return;
    // The lock alone does not tell: a run holds it only from just after it made the directory.
    if (!hasEnded(pid)) return;
    const Descriptor lock(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat held {};
    if (lock.get() < 0 || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(lock.get(), &held) != 0 ||
        !sameObject(held, named) || !holdsOnlyRunFiles(directory, 1)) {
        return;
    }
    std::error_code ignored;
    fs::remove_all(directory, ignored);
}

}  // namespace

StdFilesystem::~StdFilesystem() {
    for (const auto& [path, fd] : held_) ::close(fd);
}

std::vector<std::uint8_t> StdFilesystem::readBytes(const fs::path& path) {
    const std::string text = path.string();
    // Opened without waiting (a FIFO would wait for a writer for ever); from then on everything
    // is decided by what was opened, never by the name again.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0) {
        throw FileSystemError("FS_READ_FAILED: cannot open " + text, text);
    }
    if (!S_ISREG(status.st_mode)) throw FileSystemError("FS_READ_FAILED: not a regular file: " + text, text);
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > ports::kMaxInputBytes) throw tooLarge(text, size);
    // One byte of room sees the end without growing; a file that grows meanwhile is read on, but
    // never past the limit.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > ports::kMaxInputBytes) throw tooLarge(text, filled);
            bytes.resize(std::min<std::size_t>(filled * 2, ports::kMaxInputBytes + 1));
        }
        const ssize_t count = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            throw FileSystemError("FS_READ_FAILED: read short of " + std::to_string(size) + " bytes on " + text, text);
        }
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    bytes.resize(filled);
    return bytes;
}

std::string StdFilesystem::readText(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = readBytes(path);
    if (!hasUtf8Structure(bytes)) throw FileSystemError("FS_INVALID_UTF8: " + path.string(), path.string());
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            text.push_back('\n');
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            text.push_back(static_cast<char>(bytes[i]));
        }
    }
    return text;
}

void StdFilesystem::writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string stem = path.filename().string() + ".tmp.";
    removeAbandonedTemporaries(folder, stem);
    const std::string name = stem + std::to_string(::getpid()) + "." + std::to_string(counter_.fetch_add(1));
    const fs::path temporary = path.has_parent_path() ? path.parent_path() / name : fs::path(name);
    // Only a file this call creates: whatever already stands at the name (a link, a FIFO left in a
    // project folder) is neither followed nor waited on.
    Descriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.get() < 0) {
        const int error = errno;
        throw FileSystemError("FS_WRITE_FAILED: cannot open " + temporary.string() + ": " + systemReason(error),
                              temporary.string());
    }
    // Held until the file is renamed or removed: a later run takes only an unlocked one for abandoned.
    ::flock(out.get(), LOCK_EX | LOCK_NB);
    int error = 0;
    for (std::size_t written = 0; written < bytes.size() && error == 0;) {
        const ssize_t count = ::write(out.get(), bytes.data() + written, bytes.size() - written);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
        } else if (count == 0 || errno != EINTR) {
            error = count == 0 ? EIO : errno;
        }
    }
    if (!out.close() && error == 0) error = errno;
    // The temporary goes before anything else is done that could fail (the message needs memory).
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) == 0) return;
    const bool renaming = error == 0;
    if (renaming) error = errno;
    ::unlink(temporary.c_str());
    if (!renaming) {
        throw FileSystemError("FS_WRITE_FAILED: flush failed for " + temporary.string() + ": " + systemReason(error),
                              temporary.string());
    }
    throw FileSystemError(
        "FS_WRITE_FAILED: rename of temp to " + path.string() + " failed: " + systemReason(error), path.string());
}

bool StdFilesystem::exists(const fs::path& path) const {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    return status.type() != fs::file_type::none && status.type() != fs::file_type::not_found;
}

fs::path StdFilesystem::mkdtemp(const fs::path& parent, std::string_view prefix) {
    // The platform picks the random part and creates the directory with mode 0700 in one step,
    // so no other user can predict, pre-create or enter it.
    std::string pattern = (parent / (std::string(prefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        const int error = errno;
        throw FileSystemError("FS_MKDTEMP_FAILED: cannot create a folder in " + parent.string() + ": " +
                                  systemReason(error),
                              pattern);
    }
    int lock = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);  // the process id in the name still marks it as in use
        lock = -1;
    }
    try {
        fs::path made(pattern);
        if (lock >= 0) held_.emplace(made, lock);
        return made;
    } catch (...) {
        // Memory ran out: the new directory goes again rather than stay behind.
        if (lock >= 0) ::close(lock);
        ::rmdir(pattern.c_str());
        throw;
    }
}

void StdFilesystem::rename(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    if (error) {
        throw FileSystemError(
            "FS_RENAME_FAILED: " + from.string() + " -> " + to.string() + ": " + error.message(), from.string());
    }
}

void StdFilesystem::removeAll(const fs::path& path) noexcept {
    // Clean-up runs when memory has run out too, so it walks with the stack alone; the library's
    // walk is the fallback for what lies deeper than a run ever makes.
    const bool removed = ::rmdir(path.c_str()) == 0 || errno == ENOENT ||
                         (errno == ENOTDIR && (::unlink(path.c_str()) == 0 || errno == ENOENT)) ||
                         removeTree(AT_FDCWD, path.c_str(), kRunFolderDepth);
    if (!removed) {
        try {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        } catch (...) {
            // Only memory exhaustion lands here; what stays behind is left to the system's clean-up.
        }
    }
    if (const auto held = held_.find(path); held != held_.end()) {
        ::close(held->second);
        held_.erase(held);
    }
}

void StdFilesystem::removeAbandoned(const fs::path& parent, std::string_view prefix) noexcept {
    try {
        std::vector<std::pair<fs::path, pid_t>> candidates;
        std::error_code error;
        for (fs::directory_iterator entry(parent, error), end; !error && entry != end; entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            if (!name.starts_with(prefix)) continue;
            if (const std::optional<pid_t> pid = ownerPid(std::string_view(name).substr(prefix.size()), '-')) {
                candidates.emplace_back(entry->path(), *pid);
            }
        }
        for (const auto& [directory, pid] : candidates) removeIfAbandoned(directory, pid);
    } catch (...) {
        // Only memory exhaustion lands here; the next run tries again.
    }
}

}  // namespace qorcc::infrastructure
