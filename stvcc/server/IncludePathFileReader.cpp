// Reading a request's imports from inside its include folders, links resolved.
#include "stvcc/server/IncludePathFileReader.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "stvcc/cli/FileIo.h"
#include "stvcc/io/Descriptor.h"
#include "stvcc/io/RegularFile.h"

namespace stvcc::server {

namespace fs = std::filesystem;

namespace {

// An include folder by its canonical path, held open: files are opened through the descriptor,
// so the check that a file lies inside and the open cannot see two different trees.
struct HeldFolder {
    fs::path path;
    io::Descriptor descriptor;
};

bool isInside(const fs::path& folder, const fs::path& file) {
    return std::mismatch(folder.begin(), folder.end(), file.begin(), file.end()).first == folder.end();
}

}  // namespace

IncludePathFileReader::IncludePathFileReader(std::vector<std::string> includePaths, io::LinkFreeOpen by)
    : m_includePaths(std::move(includePaths)), m_by(by) {}

Result<std::string, ports::FileReadError> IncludePathFileReader::readFile(const std::string& name) {
    std::vector<HeldFolder> folders;
    for (const std::string& includePath : m_includePaths) {
        std::error_code error;
        fs::path folder = fs::canonical(includePath, error);
        if (error) {
            continue;
        }
        io::Descriptor held(io::openFolderWithoutLinks(folder.string(), m_by));
        if (held.isOpen()) {
            folders.push_back({std::move(folder), std::move(held)});
        }
    }

    const fs::path requested(name);
    bool outside = false;
    for (const HeldFolder& folder : folders) {
        const fs::path candidate = requested.has_root_directory() ? requested : folder.path / requested;
        std::error_code error;
        const fs::path resolved = fs::weakly_canonical(candidate, error);
        if (error || !fs::exists(resolved, error)) {
            continue;
        }
        // Symbolic links are resolved here, so a link to a file of another include folder is read
        // from that folder; the open below follows none, and fails if one appeared meanwhile.
        const auto owner = std::find_if(folders.begin(), folders.end(),
                                        [&resolved](const HeldFolder& held) { return isInside(held.path, resolved); });
        if (owner == folders.end()) {
            outside = true;
            continue;
        }
        // Only a regular file is opened: a pipe or a device would hang the server or never end.
        std::string content;
        if (io::readRegularFileBeneath(owner->descriptor.get(), resolved.lexically_relative(owner->path).string(),
                                       content, MAX_INPUT_FILE_SIZE, m_by) == io::FileReadFailure::None) {
            return Result<std::string, ports::FileReadError>::ok(std::move(content));
        }
    }
    const std::string count = std::to_string(m_includePaths.size());
    return ports::FileReadError{"Cannot open file: " + name +
                                (outside ? " (outside the " + count + " include paths)"
                                         : " (searched " + count + " include paths)")};
}

}  // namespace stvcc::server
