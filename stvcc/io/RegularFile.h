// Reading regular files whole; FIFOs, devices and sockets refused at once.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace stvcc::io {

// Why a file could not be read whole. A FIFO, a device or a socket is NotRegular: such a path is
// refused at once instead of being waited on or read without end.
enum class FileReadFailure : std::uint8_t {
    None,
    Missing,     // nothing there, or a folder on the way is missing
    Directory,
    NotRegular,  // a FIFO, a device, a socket
    CannotOpen,  // there, but not readable (permissions and the like)
    CannotRead,  // a read failed part way
    TooLarge,    // more bytes than the caller allows
};

inline constexpr std::uint64_t NO_SIZE_LIMIT = std::numeric_limits<std::uint64_t>::max();

// Reads the whole of a regular file into `bytes` (replacing what it held). The path is tested
// before it is opened, opened without blocking and tested again on the open descriptor, so
// neither a FIFO nor a path swapped for one in between can stall the run. On a failure `bytes`
// holds nothing.
FileReadFailure readRegularFile(const std::string& path, std::string& bytes, std::uint64_t maxBytes = NO_SIZE_LIMIT);
FileReadFailure readRegularFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                                std::uint64_t maxBytes = NO_SIZE_LIMIT);

// How a lookup that must meet no symbolic link is made: by the kernel (openat2), or one component
// at a time with O_NOFOLLOW, the road taken where the kernel lacks openat2. Both refuse the same
// paths; the choice is open so that tests can take each.
enum class LinkFreeOpen : std::uint8_t { Kernel, Walk };

// An O_PATH descriptor of the folder at `absolutePath` (the caller closes it), or -1 when it is not
// a folder or any component of the path is a symbolic link. Given a canonical path, a link on the
// way means the path was changed after it was resolved.
int openFolderWithoutLinks(const std::string& absolutePath, LinkFreeOpen by = LinkFreeOpen::Kernel);

// Reads a regular file beneath the folder held by `folderFd`, as readRegularFile does. The path is
// taken relative to the folder and must meet no symbolic link and no "..": a canonical path made
// relative to the folder passes, and a component swapped for a link after it was resolved is
// refused (Missing) instead of leading the read out of the folder.
FileReadFailure readRegularFileBeneath(int folderFd, const std::string& relativePath, std::string& bytes,
                                       std::uint64_t maxBytes = NO_SIZE_LIMIT,
                                       LinkFreeOpen by = LinkFreeOpen::Kernel);

// Whether the path names a regular file that can be opened for reading, without reading it.
FileReadFailure probeRegularFile(const std::string& path);

// Opens a regular file for reading, as readRegularFile does, for a reader of its own: the open
// descriptor (the caller closes it), or -1 with the reason in `failure`.
int openRegularFile(const std::string& path, FileReadFailure& failure);

// The failure in a few words, as the key-file and script readers word it: "no such file", "not a
// regular file" (a folder too), "cannot be opened", "cannot be read", "too large"; empty for None.
const char* fileReadProblem(FileReadFailure failure);

// The message of a failed read of `path` for the run's "Error: " line: "Cannot open file: " + path
// when it is missing or cannot be opened, otherwise "Cannot read file: " + path + ": " and why
// ("it is a directory", "not a regular file", "it is larger than <maxBytes in MiB> MiB").
std::string readFailureMessage(const std::string& path, FileReadFailure failure, std::uint64_t maxBytes);

}  // namespace stvcc::io
