#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qorcc::ports {

// Every file access of the project tool; failures are thrown as FileSystemError.
class IFileSystem {
public:
    virtual ~IFileSystem() = default;

    // The whole file; an empty file gives an empty vector.
    virtual std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) = 0;
    // The file as UTF-8 text whose structure is tested, line ends normalised to LF.
    virtual std::string readText(const std::filesystem::path& path) = 0;
    // Replaces the file through a temporary beside it and one rename.
    virtual void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) = 0;
    virtual bool exists(const std::filesystem::path& path) const = 0;
    // A new, empty directory under the system temporary directory.
    virtual std::filesystem::path mkdtemp(std::string_view prefix) = 0;
    virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
};

}  // namespace qorcc::ports
