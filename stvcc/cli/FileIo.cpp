#include "stvcc/cli/FileIo.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::runtime_error tooLarge(const std::string& path) {
    return std::runtime_error("Cannot read file: " + path + ": it is larger than " +
                              std::to_string(MAX_INPUT_FILE_SIZE / (1024 * 1024)) + " MiB");
}

}  // namespace

std::string readFile(const std::string& path) {
    std::error_code error;
    if (fs::is_directory(path, error)) {
        throw std::runtime_error("Cannot read file: " + path + ": it is a directory");
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("Cannot open file: " + path);
    }
    const std::uintmax_t size = fs::file_size(path, error);
    if (!error && size > MAX_INPUT_FILE_SIZE) {
        throw tooLarge(path);
    }
    // Read in pieces and stop past the limit: a pipe or device has no size up front and may never end.
    std::string text;
    char chunk[64 * 1024];
    while (file) {
        file.read(chunk, sizeof chunk);
        text.append(chunk, static_cast<std::size_t>(file.gcount()));
        if (text.size() > MAX_INPUT_FILE_SIZE) {
            throw tooLarge(path);
        }
    }
    if (file.bad()) {
        throw std::runtime_error("Cannot read file: " + path);
    }
    return text;
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* stream = std::fopen(path.c_str(), "wb");
    if (stream == nullptr) {
        throw std::runtime_error("Cannot create file: " + path);
    }
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    const bool flushed = std::fflush(stream) == 0;
    const bool closed = std::fclose(stream) == 0;
    if (!written || !flushed || !closed) {
        throw std::runtime_error("Cannot write file: " + path);
    }
}

std::optional<std::size_t> firstBinaryByte(const std::string& content) {
    for (std::size_t offset = 0; offset < content.size(); ++offset) {
        const auto byte = static_cast<unsigned char>(content[offset]);
        const bool textControl = (byte >= '\t' && byte <= '\r') || byte == 0x1B;
        if (byte < 0x20 && !textControl) {
            return offset;
        }
    }
    return std::nullopt;
}
