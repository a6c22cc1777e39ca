// The file-system port of the project tool, with the size bound of a project input.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qorcc::ports {

// The most a project input (tw_project.json, main.p, an include, a descriptor) may hold: what the
// compiler of device programs accepts too.
inline constexpr std::uint64_t kMaxInputBytes = std::uint64_t{64} << 20;

// Every file access of the project tool; failures are thrown as FileSystemError.
class IFileSystem {
public:
    virtual ~IFileSystem() = default;

    // The whole file; an empty file gives an empty vector. Only a regular file (links followed) of
    // at most kMaxInputBytes is read; anything else is refused without blocking.
    virtual std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) = 0;
    // The file as UTF-8 text whose structure is tested, line ends normalised to LF.
    virtual std::string readText(const std::filesystem::path& path) = 0;
    // Replaces the file through a temporary beside it and one rename. A failure (the system's reason
    // in its message) leaves the file as it was and no temporary; temporaries that writers of the
    // same file left when they were killed are removed first.
    virtual void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) = 0;
    virtual bool exists(const std::filesystem::path& path) const = 0;
    // A new, empty directory inside `parent`, readable by its owner only, with an unguessable name
    // that begins with `prefix` and this process's id. It counts as in use until removeAll or the
    // end of the process.
    virtual std::filesystem::path mkdtemp(const std::filesystem::path& parent, std::string_view prefix) = 0;
    // Removes the directories inside `parent` that mkdtemp made with `prefix` for a process that has
    // ended without removing them; clean-up never fails.
    virtual void removeAbandoned(const std::filesystem::path& parent, std::string_view prefix) noexcept = 0;
    virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Removes a file or a directory with everything in it, if it is there; clean-up never fails.
    virtual void removeAll(const std::filesystem::path& path) noexcept = 0;
};

}  // namespace qorcc::ports
