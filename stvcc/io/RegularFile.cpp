#include "stvcc/io/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace stvcc::io {

namespace {

FileReadFailure kindFailure(mode_t mode) {
    if (S_ISREG(mode)) {
        return FileReadFailure::None;
    }
    return S_ISDIR(mode) ? FileReadFailure::Directory : FileReadFailure::NotRegular;
}

// Closes the descriptor however the read ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }

private:
    int m_fd;
};

// Opens the path for reading when it names a regular file; `size` is its size at that moment.
FileReadFailure openRegular(const std::string& path, int& fd, std::uint64_t& size) {
    fd = -1;
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? FileReadFailure::Missing : FileReadFailure::CannotOpen;
    }
    // Opening a device can itself do something; only a regular file is opened at all.
    if (const FileReadFailure kind = kindFailure(named.st_mode); kind != FileReadFailure::None) {
        return kind;
    }
    const int opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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

// Drops what was read so far; the bytes are overwritten first, since a key file passes through here.
template <class Bytes>
void discard(Bytes& bytes) {
    std::fill(bytes.begin(), bytes.end(), 0);
    bytes.clear();
}

template <class Bytes>
FileReadFailure readInto(const std::string& path, Bytes& bytes, std::uint64_t maxBytes) {
    discard(bytes);
    int fd = -1;
    std::uint64_t size = 0;
    if (const FileReadFailure failure = openRegular(path, fd, size); failure != FileReadFailure::None) {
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
    return readInto(path, bytes, maxBytes);
}

FileReadFailure readRegularFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::uint64_t maxBytes) {
    return readInto(path, bytes, maxBytes);
}

FileReadFailure probeRegularFile(const std::string& path) {
    int fd = -1;
    std::uint64_t size = 0;
    const FileReadFailure failure = openRegular(path, fd, size);
    const Descriptor held(fd);
    return failure;
}

int openRegularFile(const std::string& path, FileReadFailure& failure) {
    int fd = -1;
    std::uint64_t size = 0;
    failure = openRegular(path, fd, size);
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
