#pragma once

#include <atomic>
#include <cstdint>

#include "qorcc/ports/IFileSystem.h"

namespace qorcc::infrastructure {

// The file-system port over the standard streams and file-system library.
class StdFilesystem : public ports::IFileSystem {
public:
    std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) override;
    std::string readText(const std::filesystem::path& path) override;
    void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) override;
    bool exists(const std::filesystem::path& path) const override;
    std::filesystem::path mkdtemp(const std::filesystem::path& parent, std::string_view prefix) override;
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    void removeAll(const std::filesystem::path& path) noexcept override;

private:
    // Numbers the temporary file names of this process; the process id keeps processes apart.
    static std::atomic<std::uint64_t> counter_;
};

}  // namespace qorcc::infrastructure
