// Script variables of a container document replaced by the script files beside it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace stvcc::adapters::tws {

struct ScriptVarSync {
    std::string name;
    std::string path;
    bool changed = false;  // the file's text differs from the stored source
};

struct ScriptSyncProblem {
    std::string name;
    std::string path;  // empty when the name itself is the problem
    std::string message;
};

// A script variable whose file exists under both its names with different texts.
struct ScriptSourceConflict {
    std::string name;
    std::string path;       // "<name>.p"
    std::string otherPath;  // "<program name>.p"
};

struct ScriptSyncResult {
    std::vector<ScriptVarSync> updates;
    std::vector<ScriptSyncProblem> problems;
    std::vector<ScriptSourceConflict> conflicts;
    bool sawScriptVar = false;
};

// Script files larger than this are refused: a device script is a few kilobytes.
inline constexpr std::size_t MAX_SCRIPT_FILE_BYTES = 8 * 1024 * 1024;

// Replaces the source of every script variable of the document by the file "<name>.p" of
// `scriptsDir` (CR LF read as LF). Only regular files are read. A variable that `programNames`
// (container name to program name) names otherwise may also be read from "<program name>.p", the
// file --to-twc writes for it: when only that one exists, or both hold the same text; both with
// different texts are a conflict. The document changes only when every script variable could be
// read without conflict.
ScriptSyncResult syncScriptVars(nlohmann::json& document, const std::string& scriptsDir,
                                const std::map<std::string, std::string>& programNames = {});

}  // namespace stvcc::adapters::tws
