#include "stvcc/server/IncludePathFileReader.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "stvcc/cli/FileIo.h"
#include "stvcc/io/RegularFile.h"

namespace stvcc::server {

namespace fs = std::filesystem;

namespace {

bool isInside(const fs::path& folder, const fs::path& file) {
    return std::mismatch(folder.begin(), folder.end(), file.begin(), file.end()).first == folder.end();
}

}  // namespace

IncludePathFileReader::IncludePathFileReader(std::vector<std::string> includePaths)
    : m_includePaths(std::move(includePaths)) {}

Result<std::string, ports::FileReadError> IncludePathFileReader::readFile(const std::string& name) {
    std::vector<fs::path> folders;
    for (const std::string& includePath : m_includePaths) {
        std::error_code error;
        fs::path folder = fs::canonical(includePath, error);
        if (!error) {
            folders.push_back(std::move(folder));
        }
    }
    const auto insideAFolder = [&folders](const fs::path& file) {
        return std::any_of(folders.begin(), folders.end(), [&file](const fs::path& folder) { return isInside(folder, file); });
    };

    const fs::path requested(name);
    bool outside = false;
    for (const fs::path& folder : folders) {
        const fs::path candidate = requested.has_root_directory() ? requested : folder / requested;
        std::error_code error;
        const fs::path resolved = fs::weakly_canonical(candidate, error);
        if (error || !fs::exists(resolved, error)) {
            continue;
        }
        if (!insideAFolder(resolved)) {
            outside = true;
            continue;
        }
        // Only a regular file is opened: a pipe or a device would hang the server or never end.
        std::string content;
        if (io::readRegularFile(resolved.string(), content, MAX_INPUT_FILE_SIZE) == io::FileReadFailure::None) {
            return Result<std::string, ports::FileReadError>::ok(std::move(content));
        }
    }
    const std::string count = std::to_string(m_includePaths.size());
    return ports::FileReadError{"Cannot open file: " + name +
                                (outside ? " (outside the " + count + " include paths)"
                                         : " (searched " + count + " include paths)")};
}

}  // namespace stvcc::server
