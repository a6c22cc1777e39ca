/*
 * Moves whole files between disk and memory for the command line and tells binary content from
 * text. Failures to read or write leave as std::runtime_error with a message naming the path.
 */
#include "stvcc/cli/FileIo.h"

#include <cstdio>
#include <stdexcept>

#include "stvcc/container/ScriptKey.h"
#include "stvcc/io/RegularFile.h"

std::string readFile(const std::string& path) {
    std::string text;
    const stvcc::io::FileReadFailure failure = stvcc::io::readRegularFile(path, text, MAX_INPUT_FILE_SIZE);
    if (failure != stvcc::io::FileReadFailure::None) {
        throw std::runtime_error(stvcc::io::readFailureMessage(stvcc::shownArgument(path), failure, MAX_INPUT_FILE_SIZE));
    }
    return text;
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* stream = std::fopen(path.c_str(), "wb");
    if (stream == nullptr) {
        throw std::runtime_error("Cannot create file: " + path);
    }
    // An empty vector skips fwrite, since its data pointer may be null. Flush and close run even
    // after a short write, so the stream is closed on every path.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    const bool flushed = std::fflush(stream) == 0;
    const bool closed = std::fclose(stream) == 0;
    if (!written || !flushed || !closed) {
        throw std::runtime_error("Cannot write file: " + path);
    }
}

// For example, a, NUL, b gives 1, while bytes from 0x80 up count as text.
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
