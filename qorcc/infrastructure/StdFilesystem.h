// The file-system port over the platform's file calls and the standard file-system library.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "qorcc/ports/IFileSystem.h"

namespace qorcc::infrastructure {

// The file-system port over the platform's file calls and the standard file-system library.
class StdFilesystem : public ports::IFileSystem {
public:
    StdFilesystem() = default;
    StdFilesystem(const StdFilesystem&) = delete;
    StdFilesystem& operator=(const StdFilesystem&) = delete;
    ~StdFilesystem() override;

    std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) override;
    std::string readText(const std::filesystem::path& path) override;
    void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) override;
    bool exists(const std::filesystem::path& path) const override;
    std::filesystem::path mkdtemp(const std::filesystem::path& parent, std::string_view prefix) override;
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    void removeAll(const std::filesystem::path& path) noexcept override;
    void removeAbandoned(const std::filesystem::path& parent, std::string_view prefix) noexcept override;

private:
    // A lock on each directory mkdtemp made and removeAll has not removed yet: the system drops it
    // when the process ends, however it ends, which tells a later run that the directory is
    // abandoned.
    std::map<std::filesystem::path, int> held_;

    // Numbers the temporary file names of this process; the process id keeps processes apart.
    static std::atomic<std::uint64_t> counter_;
};

}  // namespace qorcc::infrastructure
