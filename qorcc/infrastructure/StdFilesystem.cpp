#include "qorcc/infrastructure/StdFilesystem.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include <fstream>
#include <system_error>

#include "qorcc/ports/FileSystemError.h"

namespace qorcc::infrastructure {

namespace fs = std::filesystem;
using ports::FileSystemError;

std::atomic<std::uint64_t> StdFilesystem::counter_{0};

namespace {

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

}  // namespace

std::vector<std::uint8_t> StdFilesystem::readBytes(const fs::path& path) {
    const std::string text = path.string();
    // A directory opens as a stream on this platform but has no readable size.
    std::error_code ignored;
    std::ifstream in;
    if (!fs::is_directory(path, ignored)) in.open(path, std::ios::binary);
    if (!in.is_open()) throw FileSystemError("FS_READ_FAILED: cannot open " + text, text);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) throw FileSystemError("FS_READ_FAILED: tellg failed for " + text, text);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0, std::ios::beg);
    if (size > 0) {
        in.read(reinterpret_cast<char*>(bytes.data()), size);
        if (!in) {
            throw FileSystemError(
                "FS_READ_FAILED: read short of " + std::to_string(size) + " bytes on " + text, text);
        }
    }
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
    const std::string name = path.filename().string() + ".tmp." + std::to_string(::getpid()) + "." +
                             std::to_string(counter_.fetch_add(1));
    const fs::path temporary = path.has_parent_path() ? path.parent_path() / name : fs::path(name);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.is_open()) {
            throw FileSystemError("FS_WRITE_FAILED: cannot open " + temporary.string(), temporary.string());
        }
        if (!bytes.empty()) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            throw FileSystemError("FS_WRITE_FAILED: flush failed for " + temporary.string(), temporary.string());
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw FileSystemError(
            "FS_WRITE_FAILED: rename of temp to " + path.string() + " failed: " + error.message(), path.string());
    }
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
        throw FileSystemError("FS_MKDTEMP_FAILED: " + std::generic_category().message(error), pattern);
    }
    return fs::path(pattern);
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
    try {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    } catch (...) {
        // Only memory exhaustion lands here; what stays behind is left to the system's clean-up.
    }
}

}  // namespace qorcc::infrastructure
