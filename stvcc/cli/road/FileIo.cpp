// Whole-file reads and writes of a run, bounded in size and regular files only.
#include "stvcc/cli/road/FileIo.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "stvcc/container/ScriptKey.h"
#include "stvcc/io/RegularFile.h"

std::string readFile(const std::string& path) {
    std::string text;
    // The same limit goes to the reader and to the message: 64 * 1024 * 1024 = 67,108,864 bytes.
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
    // An empty vector may have a null data pointer, so fwrite is skipped and the file is just left
    // empty.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    const bool flushed = std::fflush(stream) == 0;
    // Closed whatever the earlier results were, so the stream is not leaked; a write held in the
    // buffer may fail only at the flush or here.
    const bool closed = std::fclose(stream) == 0;
    if (!written || !flushed || !closed) {
        throw std::runtime_error("Cannot write file: " + path);
    }
}
