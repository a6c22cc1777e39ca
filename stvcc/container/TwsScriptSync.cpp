// Script variables of a container document replaced by the script files beside it.
#include "stvcc/container/TwsScriptSync.h"

#include <filesystem>
#include <optional>
#include <utility>

#include "stvcc/io/RegularFile.h"

namespace stvcc::adapters::tws {

namespace {

// A value that is no object, a missing member and a member of another type all give the empty
// string, so entries of any shape can be passed in.
std::string stringField(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) {
        return {};
    }
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The file's bytes, or the problem message. A FIFO or a device named like a script is refused
// before anything is read, so it can neither stall the run nor feed it.
std::pair<std::optional<std::string>, std::string> readScriptFile(const std::string& path) {
    std::string bytes;
    switch (io::readRegularFile(path, bytes, MAX_SCRIPT_FILE_BYTES)) {
        case io::FileReadFailure::None: return {std::move(bytes), ""};
        case io::FileReadFailure::Missing:
        // `syncScriptVars` compares against this exact text to decide whether the file under the
        // other name may stand in, so the two must change together.
        case io::FileReadFailure::CannotOpen: return {std::nullopt, "no such file"};
        case io::FileReadFailure::Directory:
        case io::FileReadFailure::NotRegular: return {std::nullopt, "not a regular file"};
        case io::FileReadFailure::TooLarge:
            return {std::nullopt,
                    "the file is larger than " + std::to_string(MAX_SCRIPT_FILE_BYTES / (1024 * 1024)) + " MiB"};
        // Leaves the switch for the general message below it.
        case io::FileReadFailure::CannotRead: break;
    }
    return {std::nullopt, "the file could not be read"};
}

std::string withoutCarriageReturnsBeforeLineFeeds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped. A lone CR stays, and "a\r\r\nb" becomes
        // "a\r\nb", since the first CR is followed by another CR.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out += text[i];
    }
    return out;
}

// The file "<name>.p" of the directory; empty when the name would leave it.
std::string scriptPath(const std::string& scriptsDir, const std::string& name) {
    const std::string fileName = name + ".p";
    // A name with a directory part differs from its own last component: "a/b" gives "a/b.p", whose
    // file name is "b.p", so the result is empty.
    if (std::filesystem::path(fileName).filename().string() != fileName) {
        return "";
    }
    return (std::filesystem::path(scriptsDir) / fileName).string();
}

// The path of the name --to-twc gave the script, when it has another one.
std::string otherScriptPath(const std::string& scriptsDir, const std::string& name,
                            const std::map<std::string, std::string>& programNames) {
    const auto found = programNames.find(name);
    // Empty when there is no second name, when it equals the first, or when it would leave the
    // directory; the caller then reads only "<name>.p".
    return found == programNames.end() || found->second == name ? "" : scriptPath(scriptsDir, found->second);
}

}  // namespace

// Works in two passes: the first reads and judges every script variable while leaving the document
// alone, the second stores the texts if nothing went wrong.
ScriptSyncResult syncScriptVars(nlohmann::json& document, const std::string& scriptsDir,
                                const std::map<std::string, std::string>& programNames) {
    ScriptSyncResult result;
    if (!document.is_object() || !document.contains("vars") || !document["vars"].is_array()) {
        return result;
    }
    nlohmann::json& vars = document["vars"];
    // Position in `vars` and new text, held back until all variables are read. The positions stay
    // valid because nothing is added to or removed from the array meanwhile.
    std::vector<std::pair<std::size_t, std::string>> texts;
    for (std::size_t i = 0; i < vars.size(); ++i) {
        const nlohmann::json& entry = vars[i];
        if (stringField(entry, "type") != "script") {
            continue;
        }
        // Set before any check, so it is true even when every script variable ends as a problem.
        result.sawScriptVar = true;
        const std::string name = stringField(entry, "name");
        if (name.empty()) {
            result.problems.push_back({name, "", "the variable has no name to look a file up by"});
            continue;
        }
        std::string path = scriptPath(scriptsDir, name);
        if (path.empty()) {
            result.problems.push_back({name, "", "the name would read a file outside the scripts directory"});
            continue;
        }
        auto [bytes, problem] = readScriptFile(path);
        if (const std::string otherPath = otherScriptPath(scriptsDir, name, programNames); !otherPath.empty()) {
            auto [otherBytes, otherProblem] = readScriptFile(otherPath);
            // Only a missing first file lets the other one stand in. One that is too large or not
            // regular remains a problem, even if the other file can be read.
            if (otherBytes && !bytes && problem == "no such file") {
                bytes = std::move(otherBytes);
                path = otherPath;
            } else if (otherBytes && bytes &&
                       withoutCarriageReturnsBeforeLineFeeds(*bytes) != withoutCarriageReturnsBeforeLineFeeds(*otherBytes)) {
                // Both texts were compared with CR LF folded, so files that differ only in line
                // endings are no conflict; the first path is then the one used.
                result.conflicts.push_back({name, path, otherPath});
                continue;
            }
        }
        if (!bytes) {
            result.problems.push_back({name, path, problem});
            continue;
        }
        // An empty file counts as a problem, so it cannot wipe out the stored source.
        if (bytes->empty()) {
            result.problems.push_back({name, path, "the file is empty"});
            continue;
        }
        std::string text = withoutCarriageReturnsBeforeLineFeeds(*bytes);
        // The stored value is compared as it is, without folding: a stored "a\r\nb" counts as
        // changed against a file that holds the same lines.
        result.updates.push_back({name, path, text != stringField(entry, "value")});
        texts.emplace_back(i, std::move(text));
    }
    // One problem or conflict keeps the whole document as it was, though `updates` still lists the
    // variables that were read. A caller has to look at all three lists to know whether anything
    // was stored.
    if (result.problems.empty() && result.conflicts.empty()) {
        for (auto& [index, text] : texts) {
            vars[index]["value"] = std::move(text);
        }
    }
    return result;
}

}  // namespace stvcc::adapters::tws
