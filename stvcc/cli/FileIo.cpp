#include "stvcc/cli/FileIo.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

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
        throw std::runtime_error("Cannot read file: " + path + ": it is larger than " +
                                 std::to_string(MAX_INPUT_FILE_SIZE / (1024 * 1024)) + " MiB");
    }
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad()) {
        throw std::runtime_error("Cannot read file: " + path);
    }
    std::string text = std::move(content).str();
    // A pipe or device has no size up front; hold it to the same limit.
    if (text.size() > MAX_INPUT_FILE_SIZE) {
        throw std::runtime_error("Cannot read file: " + path + ": it is larger than " +
                                 std::to_string(MAX_INPUT_FILE_SIZE / (1024 * 1024)) + " MiB");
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
