#include "stvcc/container/TwsScriptSync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <utility>

namespace stvcc::adapters::tws {

namespace {

std::string stringField(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) {
        return {};
    }
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The file's bytes, or the problem message. The file is opened without blocking and checked
// before anything is read, so a FIFO or a device named like a script can neither stall the run
// nor feed it.
std::pair<std::optional<std::string>, std::string> readScriptFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {std::nullopt, "no such file"};
    }
    struct stat info {};
    std::optional<std::string> text;
    std::string problem;
    if (::fstat(fd, &info) != 0) {
        problem = "the file could not be read";
    } else if (!S_ISREG(info.st_mode)) {
        problem = "not a regular file";
    } else if (static_cast<std::uint64_t>(info.st_size) > MAX_SCRIPT_FILE_BYTES) {
        problem = "the file is larger than " + std::to_string(MAX_SCRIPT_FILE_BYTES / (1024 * 1024)) + " MiB";
    } else {
        std::string bytes;
        char buffer[65536];
        for (;;) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0) {
                problem = "the file could not be read";
                break;
            }
            if (count == 0) {
                text = std::move(bytes);
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(count));
            if (bytes.size() > MAX_SCRIPT_FILE_BYTES) {
                problem = "the file is larger than " + std::to_string(MAX_SCRIPT_FILE_BYTES / (1024 * 1024)) + " MiB";
                break;
            }
        }
    }
    ::close(fd);
    return {std::move(text), problem};
}

std::string withoutCarriageReturnsBeforeLineFeeds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace

ScriptSyncResult syncScriptVars(nlohmann::json& document, const std::string& scriptsDir) {
    ScriptSyncResult result;
    if (!document.is_object() || !document.contains("vars") || !document["vars"].is_array()) {
        return result;
    }
    nlohmann::json& vars = document["vars"];
    std::vector<std::pair<std::size_t, std::string>> texts;
    for (std::size_t i = 0; i < vars.size(); ++i) {
        const nlohmann::json& entry = vars[i];
        if (stringField(entry, "type") != "script") {
            continue;
        }
        result.sawScriptVar = true;
        const std::string name = stringField(entry, "name");
        if (name.empty()) {
            result.problems.push_back({name, "", "the variable has no name to look a file up by"});
            continue;
        }
        const std::string fileName = name + ".p";
        if (std::filesystem::path(fileName).filename().string() != fileName) {
            result.problems.push_back({name, "", "the name would read a file outside the scripts directory"});
            continue;
        }
        const std::string path = (std::filesystem::path(scriptsDir) / fileName).string();
        auto [bytes, problem] = readScriptFile(path);
        if (!bytes) {
            result.problems.push_back({name, path, problem});
            continue;
        }
        if (bytes->empty()) {
            result.problems.push_back({name, path, "the file is empty"});
            continue;
        }
        std::string text = withoutCarriageReturnsBeforeLineFeeds(*bytes);
        result.updates.push_back({name, path, text != stringField(entry, "value")});
        texts.emplace_back(i, std::move(text));
    }
    if (result.problems.empty()) {
        for (auto& [index, text] : texts) {
            vars[index]["value"] = std::move(text);
        }
    }
    return result;
}

}  // namespace stvcc::adapters::tws
