// The file-system port over a map of paths to bytes, with failures on request, for tests that
// must see what a use case reads, writes, renames and removes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "qorcc/ports/FileSystemError.h"
#include "qorcc/ports/IFileSystem.h"

namespace qorcctest {

// Keeps file contents in memory and lets a test make chosen operations throw FileSystemError,
// while recording cleanup calls for later checks. Paths are compared as plain strings, so two
// spellings of one location are different entries. Reads, writes and renames share the files map,
// while mkdtemp adds to a separate set of folders. The members are public so that a test can
// prepare state before a call and inspect it afterwards.
class MemoryFileSystem : public qorcc::ports::IFileSystem {
public:
    std::map<std::string, std::string> files;
    std::set<std::string> folders;
    // Paths whose operation fails with the port's error.
    std::set<std::string> failReads;
    std::set<std::string> failWrites;
    // Matched against the destination of a rename, not its source.
    std::set<std::string> failRenames;
    bool failMkdtemp = false;
    std::vector<std::string> removed;
    // The folders and prefixes removeAbandoned was asked to sweep, "<folder>|<prefix>".
    std::vector<std::string> swept;

    void put(const std::filesystem::path& path, const std::string& bytes) { files[path.string()] = bytes; }

    std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) override {
        const auto it = files.find(path.string());
        // A file that was never stored fails with the same error as one listed in failReads.
        if (it == files.end() || failReads.contains(path.string())) {
            throw qorcc::ports::FileSystemError("FS_READ_FAILED: cannot open " + path.string(), path.string());
        }
        return {it->second.begin(), it->second.end()};
    }
    std::string readText(const std::filesystem::path& path) override {
        // Going through readBytes makes failReads apply to text reads as well.
        const std::vector<std::uint8_t> bytes = readBytes(path);
        return {bytes.begin(), bytes.end()};
    }
    void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) override {
        // Checked before the map is touched, so a failed write leaves the earlier bytes in place.
        if (failWrites.contains(path.string())) {
            throw qorcc::ports::FileSystemError("FS_WRITE_FAILED: cannot open " + path.string() + ".tmp", path.string());
        }
        files[path.string()] = std::string(bytes.begin(), bytes.end());
    }
    bool exists(const std::filesystem::path& path) const override {
        // Storing a file does not create its parents: after put("a/b"), "a" does not exist unless
        // it was added to folders.
        return files.contains(path.string()) || folders.contains(path.string());
    }
    std::filesystem::path mkdtemp(const std::filesystem::path& parent, std::string_view prefix) override {
        if (failMkdtemp) {
            throw qorcc::ports::FileSystemError("FS_MKDTEMP_FAILED: Permission denied", parent.string());
        }
        // The suffix is the number of folders held now, so with none the prefix "tmp" gives
        // "tmp0".
        const std::filesystem::path made = parent / (std::string(prefix) + std::to_string(folders.size()));
        folders.insert(made.string());
        return made;
    }
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        const auto it = files.find(from.string());
        if (it == files.end() || failRenames.contains(to.string())) {
            throw qorcc::ports::FileSystemError(
                "FS_RENAME_FAILED: " + from.string() + " -> " + to.string() + ": Invalid cross-device link", from.string());
        }
        // An existing target is overwritten. Inserting into a std::map keeps its iterators valid,
        // so the source can still be erased through it afterwards.
        files[to.string()] = it->second;
        files.erase(it);
    }
    void removeAbandoned(const std::filesystem::path& parent, std::string_view prefix) noexcept override {
        // Only the request is recorded; files and folders stay as they are.
        swept.push_back(parent.string() + "|" + std::string(prefix));
    }
    void removeAll(const std::filesystem::path& path) noexcept override {
        removed.push_back(path.string());
        folders.erase(path.string());
        // The trailing slash limits the match to the folder's contents: removing "a/b" leaves
        // "a/bc/x" alone.
        const std::string prefix = path.string() + "/";
        std::erase_if(files, [&](const auto& entry) { return entry.first.rfind(prefix, 0) == 0; });
    }
};

}  // namespace qorcctest
