#include "stvcc/cli/FileReplacement.h"

#include <cstdio>
#include <system_error>

namespace stvcc {

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t TEMPORARY_ATTEMPTS = 64;

std::string displayPath(const fs::path& path) {
    return path.string();
}

std::string refuseDestination(const fs::path& target) {
    std::error_code error;
    const fs::file_status status = fs::status(target, error);
    if (!error && fs::exists(status) && !fs::is_regular_file(status)) {
        return "cannot write " + displayPath(target) + ": the path is taken by something that is not a file";
    }
    fs::path parent = target.parent_path();
    if (parent.empty()) {
        parent = ".";
    }
    std::error_code parentError;
    if (!fs::is_directory(parent, parentError)) {
        return "cannot write " + displayPath(target) + ": directory " + displayPath(parent) + " does not exist";
    }
    return {};
}

// Writes and closes through stdio so that a failing flush or close (a full disk) is seen.
ReplacementFailure::Stage writeWhole(const fs::path& file, const std::string& content, bool text) {
    std::FILE* stream = std::fopen(file.c_str(), text ? "w" : "wb");
    if (stream == nullptr) {
        return ReplacementFailure::Stage::Create;
    }
    const bool written = content.empty() || std::fwrite(content.data(), 1, content.size(), stream) == content.size();
    const bool flushed = std::fflush(stream) == 0;
    const bool closed = std::fclose(stream) == 0;
    return written && flushed && closed ? ReplacementFailure::Stage::None : ReplacementFailure::Stage::Write;
}

void releaseAll(const std::vector<TemporaryClaim>& claims) {
    for (const TemporaryClaim& claim : claims) {
        releaseTemporary(claim);
    }
}

}  // namespace

TemporaryClaim claimTemporaryBeside(const fs::path& target, std::int32_t attempts) {
    for (std::int32_t attempt = 0; attempt < attempts; ++attempt) {
        fs::path directory = target;
        directory += attempt == 0 ? std::string(".stvcc-new") : ".stvcc-new-" + std::to_string(attempt);
        std::error_code error;
        if (fs::create_directory(directory, error) && !error) {
            return TemporaryClaim{directory, directory / target.filename()};
        }
    }
    return {};
}

void releaseTemporary(const TemporaryClaim& claim) {
    if (claim.directory.empty()) {
        return;
    }
    std::error_code ignored;
    fs::remove_all(claim.directory, ignored);
}

ReplacementFailure replaceFiles(const std::vector<PendingFile>& files) {
    ReplacementFailure failure;
    for (std::size_t index = 0; index < files.size(); ++index) {
        std::string refusal = refuseDestination(files[index].path);
        if (!refusal.empty()) {
            failure.stage = ReplacementFailure::Stage::Destination;
            failure.index = index;
            failure.detail = std::move(refusal);
            return failure;
        }
    }

    std::vector<TemporaryClaim> claims;
    for (std::size_t index = 0; index < files.size(); ++index) {
        TemporaryClaim claim = claimTemporaryBeside(files[index].path, TEMPORARY_ATTEMPTS);
        if (claim.directory.empty()) {
            releaseAll(claims);
            failure.stage = ReplacementFailure::Stage::Claim;
            failure.index = index;
            return failure;
        }
        claims.push_back(claim);
        const auto stage = writeWhole(claim.file, files[index].content, files[index].text);
        if (stage != ReplacementFailure::Stage::None) {
            releaseAll(claims);
            failure.stage = stage;
            failure.index = index;
            failure.temporaryFile = claim.file;
            return failure;
        }
    }

    for (std::size_t index = 0; index < files.size(); ++index) {
        std::error_code error;
        fs::rename(claims[index].file, files[index].path, error);
        if (error) {
            releaseAll(claims);
            failure.stage = ReplacementFailure::Stage::Rename;
            failure.index = index;
            failure.detail = error.message();
            failure.replaced = index;
            return failure;
        }
    }
    releaseAll(claims);
    return failure;
}

namespace {

// A single target reports a failed rename without the group's account of what was replaced.
std::string describeFailure(const ReplacementFailure& failure, const std::vector<PendingFile>& files, bool group) {
    const std::string target = failure.index < files.size() ? displayPath(files[failure.index].path) : "";
    switch (failure.stage) {
        case ReplacementFailure::Stage::None: return {};
        case ReplacementFailure::Stage::Destination: return failure.detail;
        case ReplacementFailure::Stage::Claim:
            return "cannot write " + target + ": every temporary name beside it is taken";
        case ReplacementFailure::Stage::Create: return "cannot create " + displayPath(failure.temporaryFile);
        case ReplacementFailure::Stage::Write: return "cannot write " + displayPath(failure.temporaryFile);
        case ReplacementFailure::Stage::Rename: break;
    }
    std::string message = "cannot replace " + target + ": " + failure.detail;
    if (!group) {
        return message;
    }
    if (failure.replaced == 0) {
        return message + "; nothing was replaced";
    }
    message += "; already replaced: ";
    for (std::size_t index = 0; index < failure.replaced; ++index) {
        message += (index == 0 ? "" : ", ") + displayPath(files[index].path);
    }
    return message;
}

}  // namespace

std::string writeFileReplacing(const std::string& target, const std::string& content) {
    const std::vector<PendingFile> files{PendingFile{target, content, false}};
    return describeFailure(replaceFiles(files), files, false);
}

std::string writeFilesReplacing(const std::vector<PendingFile>& files) {
    return describeFailure(replaceFiles(files), files, true);
}

}  // namespace stvcc
