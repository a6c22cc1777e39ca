// The exception a file-system port throws: a coded message and the path it concerns.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace qorcc::ports {

// A file-system failure; the message begins with its code ("FS_READ_FAILED: ", ...).
class FileSystemError : public std::runtime_error {
public:
    FileSystemError(const std::string& message, std::string path)
        : std::runtime_error(message), path_(std::move(path)) {}

    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

}  // namespace qorcc::ports
