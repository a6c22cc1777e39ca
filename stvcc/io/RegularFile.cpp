// Reading regular files whole, refusing what is not one before it is waited on.
#include "stvcc/io/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <linux/openat2.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "stvcc/io/Descriptor.h"

namespace stvcc::io {

namespace {

FileReadFailure kindFailure(mode_t mode) {
    if (S_ISREG(mode)) {
        return FileReadFailure::None;
    }
    return S_ISDIR(mode) ? FileReadFailure::Directory : FileReadFailure::NotRegular;
}

// Opens `name` (relative to the folder `dirFd`, or to the working directory) for reading when it
// names a regular file; `size` is its size at that moment. Without `followLinks` a symbolic link
// as the last component is not a regular file.
FileReadFailure openRegular(int dirFd, const char* name, bool followLinks, int& fd, std::uint64_t& size) {
    fd = -1;
    struct stat named {};
    if (::fstatat(dirFd, name, &named, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? FileReadFailure::Missing : FileReadFailure::CannotOpen;
    }
    // Opening a device can itself do something; only a regular file is opened at all.
    if (const FileReadFailure kind = kindFailure(named.st_mode); kind != FileReadFailure::None) {
        return kind;
    }
    const int opened =
        ::openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (opened < 0) {
        return errno == ENOENT ? FileReadFailure::Missing : FileReadFailure::CannotOpen;
    }
    struct stat held {};
    if (::fstat(opened, &held) != 0) {
        ::close(opened);
        return FileReadFailure::CannotRead;
    }
    // The path may have been replaced between the two tests.
    if (const FileReadFailure kind = kindFailure(held.st_mode); kind != FileReadFailure::None) {
        ::close(opened);
        return kind;
    }
    fd = opened;
    size = static_cast<std::uint64_t>(held.st_size);
    return FileReadFailure::None;
}

FileReadFailure openByPath(const std::string& path, int& fd, std::uint64_t& size) {
    return openRegular(AT_FDCWD, path.c_str(), true, fd, size);
}

// An O_PATH descriptor of `path` below `dirFd` through the kernel's own scoped lookup, or -1 with
// errno (ENOSYS where the kernel lacks it).
int openWithoutLinksByKernel(int dirFd, const std::string& path, bool beneath, int flags) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(O_PATH | O_CLOEXEC | flags);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | (beneath ? RESOLVE_BENEATH : 0);
    return static_cast<int>(::syscall(SYS_openat2, dirFd, path.c_str(), &how, sizeof how));
}

// The components of a path, without empty ones and ".".
std::vector<std::string> componentsOf(const std::string& path) {
    std::vector<std::string> components;
    for (std::size_t from = 0; from <= path.size();) {
        const std::size_t slash = std::min(path.find('/', from), path.size());
        std::string component = path.substr(from, slash - from);
        if (!component.empty() && component != ".") {
            components.push_back(std::move(component));
        }
        from = slash + 1;
    }
    return components;
}

// The same lookup one component at a time, each opened from the one before without following a
// link.
int openWithoutLinksByWalk(int dirFd, const std::string& path, std::vector<std::string> components, int flags) {
    Descriptor current;
    int at = dirFd;
    if (path.starts_with('/')) {
        current = Descriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!current.isOpen()) {
            return -1;
        }
        at = current.get();
    }
    if (components.empty()) {
        components.emplace_back(".");
    }
    for (std::size_t i = 0; i < components.size(); ++i) {
        const bool last = i + 1 == components.size();
        current = Descriptor(
            ::openat(at, components[i].c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC | (last ? flags : O_DIRECTORY)));
        if (!current.isOpen()) {
            return -1;
        }
        at = current.get();
    }
    // O_PATH with O_NOFOLLOW opens a link itself: a link as the last component is refused too.
    struct stat opened {};
    if (::fstat(current.get(), &opened) != 0) {
        return -1;
    }
    if (S_ISLNK(opened.st_mode)) {
        errno = ELOOP;
        return -1;
    }
    return current.release();
}

// An O_PATH descriptor of `path` that meets no symbolic link and no ".." (beneath `dirFd` for a
// relative path when `beneath`), or -1 with errno.
int openWithoutLinks(int dirFd, const std::string& path, bool beneath, int flags, LinkFreeOpen by) {
    std::vector<std::string> components = componentsOf(path);
    // The kernel would let a ".." that stays below the folder pass; neither road does.
    const bool climbs = std::find(components.begin(), components.end(), "..") != components.end();
    if (climbs || (beneath && path.starts_with('/'))) {
        errno = EXDEV;
        return -1;
    }
    if (by == LinkFreeOpen::Kernel) {
        const int opened = openWithoutLinksByKernel(dirFd, path, beneath, flags);
        // Kernels before 5.6, and sandboxes that filter the call, leave the walk.
        if (opened >= 0 || (errno != ENOSYS && errno != EPERM)) {
            return opened;
        }
    }
    return openWithoutLinksByWalk(dirFd, path, std::move(components), flags);
}

// Drops what was read so far; the bytes are overwritten first, since a key file passes through here.
template <class Bytes>
void discard(Bytes& bytes) {
    std::fill(bytes.begin(), bytes.end(), 0);
    bytes.clear();
}

template <class Bytes, class Open>
FileReadFailure readInto(const Open& open, Bytes& bytes, std::uint64_t maxBytes) {
    discard(bytes);
    int fd = -1;
    std::uint64_t size = 0;
    if (const FileReadFailure failure = open(fd, size); failure != FileReadFailure::None) {
        return failure;
    }
    const Descriptor held(fd);
    if (size > maxBytes) {
        return FileReadFailure::TooLarge;
    }
    // Room for one byte more than the size, so that the end is seen without growing the buffer;
    // a file that grows while it is read is followed a chunk at a time.
    constexpr std::size_t CHUNK = 64 * 1024;
    bytes.reserve(static_cast<std::size_t>(size) + 1);
    for (;;) {
        const std::size_t used = bytes.size();
        const std::size_t room = bytes.capacity() > used ? bytes.capacity() - used : CHUNK;
        bytes.resize(used + room);
        const ssize_t got = ::read(fd, bytes.data() + used, room);
        if (got < 0) {
            bytes.resize(used);
            if (errno == EINTR) {
                continue;
            }
            discard(bytes);
            return FileReadFailure::CannotRead;
        }
        bytes.resize(used + static_cast<std::size_t>(got));
        if (got == 0) {
            return FileReadFailure::None;
        }
        if (bytes.size() > maxBytes) {
            discard(bytes);
            return FileReadFailure::TooLarge;
        }
    }
}

}  // namespace

FileReadFailure readRegularFile(const std::string& path, std::string& bytes, std::uint64_t maxBytes) {
    return readInto([&path](int& fd, std::uint64_t& size) { return openByPath(path, fd, size); }, bytes, maxBytes);
}

FileReadFailure readRegularFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::uint64_t maxBytes) {
    return readInto([&path](int& fd, std::uint64_t& size) { return openByPath(path, fd, size); }, bytes, maxBytes);
}

int openFolderWithoutLinks(const std::string& absolutePath, LinkFreeOpen by) {
    return openWithoutLinks(AT_FDCWD, absolutePath, false, O_DIRECTORY, by);
}

FileReadFailure readRegularFileBeneath(int folderFd, const std::string& relativePath, std::string& bytes,
                                       std::uint64_t maxBytes, LinkFreeOpen by) {
    const std::size_t slash = relativePath.rfind('/');
    const std::string parentPath = slash == std::string::npos ? "." : relativePath.substr(0, slash);
    const std::string name = relativePath.substr(slash == std::string::npos ? 0 : slash + 1);
    if (relativePath.starts_with('/') || name.empty() || name == "." || name == "..") {
        discard(bytes);
        return FileReadFailure::Missing;
    }
    const Descriptor parent(openWithoutLinks(folderFd, parentPath, true, O_DIRECTORY, by));
    if (!parent.isOpen()) {
        discard(bytes);
        return errno == EACCES ? FileReadFailure::CannotOpen : FileReadFailure::Missing;
    }
    const auto open = [&parent, &name](int& fd, std::uint64_t& size) {
        return openRegular(parent.get(), name.c_str(), false, fd, size);
    };
    return readInto(open, bytes, maxBytes);
}

FileReadFailure probeRegularFile(const std::string& path) {
    int fd = -1;
    std::uint64_t size = 0;
    const FileReadFailure failure = openByPath(path, fd, size);
    const Descriptor held(fd);
    return failure;
}

int openRegularFile(const std::string& path, FileReadFailure& failure) {
    int fd = -1;
    std::uint64_t size = 0;
    failure = openByPath(path, fd, size);
    return fd;
}

const char* fileReadProblem(FileReadFailure failure) {
    switch (failure) {
        case FileReadFailure::None: return "";
        case FileReadFailure::Missing: return "no such file";
        case FileReadFailure::Directory:
        case FileReadFailure::NotRegular: return "not a regular file";
        case FileReadFailure::CannotOpen: return "cannot be opened";
        case FileReadFailure::CannotRead: return "cannot be read";
        case FileReadFailure::TooLarge: return "too large";
    }
    return "";
}

std::string readFailureMessage(const std::string& path, FileReadFailure failure, std::uint64_t maxBytes) {
    switch (failure) {
        case FileReadFailure::None: return {};
        case FileReadFailure::Missing:
        case FileReadFailure::CannotOpen: return "Cannot open file: " + path;
        case FileReadFailure::Directory: return "Cannot read file: " + path + ": it is a directory";
        case FileReadFailure::NotRegular: return "Cannot read file: " + path + ": not a regular file";
        case FileReadFailure::TooLarge:
            return "Cannot read file: " + path + ": it is larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MiB";
        case FileReadFailure::CannotRead: break;
    }
    return "Cannot read file: " + path;
}

}  // namespace stvcc::io
