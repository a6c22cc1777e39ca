// Finding a run's configuration files, named or discovered beside the executable.
#include "stvcc/cli/road/ConfigResolver.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "stvcc/container/ScriptKey.h"
#include "stvcc/io/RegularFile.h"

namespace fs = std::filesystem;

namespace stvcc::adapters::config {

namespace {

// Looks at the entry itself without following a link, so a dangling symbolic link or a directory
// also counts as found and ends the search there instead of letting a later candidate take its
// place.
bool anythingAt(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error)) && !error;
}

}  // namespace

std::string ConfigResolver::optionName(ConfigKind kind) {
    switch (kind) {
        case ConfigKind::LocalConst: return "--local-const";
        case ConfigKind::PawnNatives: return "--pawn-natives";
    }
    // Reached only by a value outside the enumerators; with no default label, a compiler can warn
    // when a new kind is left out of the switch.
    return "<unmapped-config-option>";
}

std::string ConfigResolver::fileName(ConfigKind kind) {
    switch (kind) {
        case ConfigKind::LocalConst: return "localConst.json";
        case ConfigKind::PawnNatives: return "pawn_natives.json";
    }
    return "<unmapped-config-file>";
}

std::vector<std::string> ConfigResolver::buildDiscoveryPaths(ConfigKind kind, const std::string& executableDir) {
    const std::string file = fileName(kind);
    std::vector<std::string> paths;
    fs::path directory = executableDir;
    // The step limit is what ends the walk for an absolute path, since the parent of the root is
    // the root itself. A relative "a/b" runs out after two steps, when the parent becomes empty.
    for (int step = 0; step < 5 && !directory.empty(); ++step) {
        paths.push_back((directory / "config" / file).string());
        paths.push_back((directory / "share" / "stvcc" / "config" / file).string());
        directory = directory.parent_path();
    }
    paths.push_back((fs::path("config") / file).string());
    return paths;
}

std::string ConfigResolver::validateExplicitPath(ConfigKind kind, const std::string& path) {
    const std::string prefix = optionName(kind) + ": " + shownArgument(path) + ": ";
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // Unlike the discovery check this follows links, so a dangling one is reported as not found,
    // as is a path whose status cannot be read.
    if (error || !fs::exists(status)) {
        return prefix + "file not found";
    }
    // Opening a FIFO for reading would wait for a writer: only a regular file is opened at all.
    switch (io::probeRegularFile(path)) {
        case io::FileReadFailure::None: return {};
        case io::FileReadFailure::Directory:
        case io::FileReadFailure::NotRegular: return prefix + "not a regular file";
        default: return prefix + "cannot read file";
    }
}

Result<ResolvedConfigFile, std::string> ConfigResolver::resolveLocalConst() const {
    using R = Result<ResolvedConfigFile, std::string>;
    if (!m_options.localConstPath.empty()) {
        std::string message = validateExplicitPath(ConfigKind::LocalConst, m_options.localConstPath);
        if (!message.empty()) {
            return R::fail(std::move(message));
        }
        return R::ok({m_options.localConstPath, true});
    }
    if (!m_options.schemaPath.empty()) {
        // The path beside the schema is returned without a look at the disk, and discovery is then
        // not tried: "data/schema.json" gives "data/localConst.json" even when no such file
        // exists.
        return R::ok({(fs::path(m_options.schemaPath).parent_path() / "localConst.json").string(), false});
    }
    for (const std::string& candidate : buildDiscoveryPaths(ConfigKind::LocalConst, m_options.executableDir)) {
        if (anythingAt(candidate)) {
            return R::ok({candidate, false});
        }
    }
    // Success with an empty path; applyLocalConsts takes it as a run without a catalogue.
    return R::ok({});
}

// Unlike with the local constants, finding nothing here is a failure, and the candidates are kept
// in a variable so that the message can list them in search order.
Result<ResolvedConfigFile, std::string> ConfigResolver::resolvePawnNatives() const {
    using R = Result<ResolvedConfigFile, std::string>;
    if (!m_options.pawnNativesPath.empty()) {
        std::string message = validateExplicitPath(ConfigKind::PawnNatives, m_options.pawnNativesPath);
        if (!message.empty()) {
            return R::fail(std::move(message));
        }
        return R::ok({m_options.pawnNativesPath, true});
    }
    const std::vector<std::string> candidates = buildDiscoveryPaths(ConfigKind::PawnNatives, m_options.executableDir);
    for (const std::string& candidate : candidates) {
        if (anythingAt(candidate)) {
            return R::ok({candidate, false});
        }
    }
    std::string message = "cannot find " + fileName(ConfigKind::PawnNatives) + "\nSearched:";
    for (const std::string& candidate : candidates) {
        message += "\n  " + candidate;
    }
    message += "\nUse " + optionName(ConfigKind::PawnNatives) + " <file> to select it explicitly";
    return R::fail(std::move(message));
}

}  // namespace stvcc::adapters::config

std::string getExecutableDir(const std::string& programText) {
    std::error_code error;
    fs::path executable;
    char buffer[1024];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink adds no terminating null, so the text is built from the returned length.
    if (length > 0) {
        executable = fs::canonical(fs::path(std::string(buffer, static_cast<std::size_t>(length))), error);
        // The link may name a file that is gone, in which case the cleared path sends control to
        // the fallback below.
        if (error) {
            executable.clear();
        }
    }
    if (executable.empty()) {
        executable = fs::absolute(programText, error);
    }
    return executable.parent_path().string();
}
