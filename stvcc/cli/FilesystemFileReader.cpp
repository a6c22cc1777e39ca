#include "stvcc/cli/FilesystemFileReader.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "stvcc/cli/FileIo.h"
#include "stvcc/cli/Refusals.h"

namespace fs = std::filesystem;

stvcc::Result<std::string, stvcc::ports::FileReadError> FilesystemFileReader::readFile(const std::string& path) {
    using R = stvcc::Result<std::string, stvcc::ports::FileReadError>;
    fs::path resolved = path;
    if (!resolved.has_root_directory()) {
        resolved = fs::path(m_baseDirectory) / resolved;
    }
    const std::string text = resolved.string();
    if (m_ledger != nullptr) {
        m_ledger->reserve(text, ROLE_IMPORT);
    }
    std::error_code error;
    if (fs::is_directory(resolved, error)) {
        return R::fail({"Cannot open file: " + text});
    }
    std::ifstream file(resolved, std::ios::binary);
    if (!file) {
        return R::fail({"Cannot open file: " + text});
    }
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad() || content.str().size() > MAX_INPUT_FILE_SIZE) {
        return R::fail({"Cannot read file: " + text});
    }
    return R::ok(std::move(content).str());
}
