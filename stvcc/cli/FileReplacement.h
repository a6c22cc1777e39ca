// All-or-nothing file writes: each file written beside its target, then every target replaced.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace stvcc {

// A temporary directory created beside one target, and the file inside it that will be renamed
// onto the target. An empty directory means no claim. While the claim is held its directory is
// locked (`lock`, an open descriptor of it), which tells a later run that it is in use.
struct TemporaryClaim {
    std::filesystem::path directory;
    std::filesystem::path file;
    int lock = -1;
    // Without a claim: the system's error that stopped the search (a folder this user cannot
    // write), or 0 when every name was taken.
    int error = 0;
};

struct PendingFile {
    std::filesystem::path path;
    std::string content;
    bool text = false;
};

// Claims "<target>.stvcc-new", then "<target>.stvcc-new-1" and so on, by creating the directory;
// an empty claim when none of the `attempts` names could be created. Only a name that exists moves
// on to the next; any other error ends the search with it. Temporaries that runs killed
// part way left under these names are removed first: a directory that no run holds locked, that
// was last changed before this claim began and that holds nothing but the target's file.
TemporaryClaim claimTemporaryBeside(const std::filesystem::path& target, std::int32_t attempts);
// Removes the claim's directory with what it holds and gives up its lock.
void releaseTemporary(const TemporaryClaim& claim);

// Writes the file in full beside the target, then renames it over the target. The message of the
// failure, without "Error: "; empty on success.
std::string writeFileReplacing(const std::string& target, const std::string& content);

// Every temporary is written before any target is touched; then the renames follow in list order.
std::string writeFilesReplacing(const std::vector<PendingFile>& files);

// Why a group replacement stopped, for callers that word their own messages.
struct ReplacementFailure {
    enum class Stage { None, Destination, Claim, Create, Write, Rename };
    Stage stage = Stage::None;
    std::size_t index = 0;                 // the file that failed
    // The destination refusal, or the system's reason for the failed step (none for a claim that
    // found every name taken).
    std::string detail;
    std::filesystem::path temporaryFile;   // Create and Write
    std::size_t replaced = 0;              // targets already renamed when a rename failed

    bool failed() const { return stage != Stage::None; }
};

ReplacementFailure replaceFiles(const std::vector<PendingFile>& files);

}  // namespace stvcc
