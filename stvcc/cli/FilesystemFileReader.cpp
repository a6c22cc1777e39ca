/*
 * Resolves an imported name against the base directory, records it in the ledger if there is one,
 * then reads it.
 */
#include "stvcc/cli/FilesystemFileReader.h"

#include <filesystem>
#include <stdexcept>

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
    try {
        // The leading :: picks the free function; without it the call would name this member. Its
        // exception becomes a failed Result.
        return R::ok(::readFile(text));
    } catch (const std::runtime_error& error) {
        return R::fail({error.what()});
    }
}
