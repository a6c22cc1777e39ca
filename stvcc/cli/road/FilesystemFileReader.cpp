// The reader of the files a program imports, telling each path before it is opened.
#include "stvcc/cli/road/FilesystemFileReader.h"

#include <filesystem>
#include <stdexcept>

#include "stvcc/cli/road/FileIo.h"

namespace fs = std::filesystem;

stvcc::Result<std::string, stvcc::ports::FileReadError> FilesystemFileReader::readFile(const std::string& path) {
    using R = stvcc::Result<std::string, stvcc::ports::FileReadError>;
    fs::path resolved = path;
    if (!resolved.has_root_directory()) {
        resolved = fs::path(m_baseDirectory) / resolved;
    }
    const std::string text = resolved.string();
    if (m_onRead) {
        m_onRead(text);
    }
    try {
        return R::ok(::readFile(text));
    } catch (const std::runtime_error& error) {
        return R::fail({error.what()});
    }
}
