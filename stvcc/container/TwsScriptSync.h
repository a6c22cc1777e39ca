#pragma once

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

struct ScriptSyncResult {
    std::vector<ScriptVarSync> updates;
    std::vector<ScriptSyncProblem> problems;
    bool sawScriptVar = false;
};

// Script files larger than this are refused: a device script is a few kilobytes.
inline constexpr std::size_t MAX_SCRIPT_FILE_BYTES = 8 * 1024 * 1024;

// Replaces the source of every script variable of the document by the file "<name>.p" of
// `scriptsDir` (CR LF read as LF). Only regular files are read. The document changes only when
// every script variable could be read.
ScriptSyncResult syncScriptVars(nlohmann::json& document, const std::string& scriptsDir);

}  // namespace stvcc::adapters::tws
