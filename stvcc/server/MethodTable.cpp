// The method table: parameters read from the request's document, records written as results.
#include "stvcc/server/MethodTable.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "stvcc/server/AnswerWriter.h"
#include "stvcc/server/EditorProfileJson.h"
#include "stvcc/server/ResultJson.h"

namespace stvcc::server {

namespace {

using json::JsonWriter;
using json::Value;

// The reader has already refused a "source" that is not a string.
std::string_view source(const Value& params) {
    const std::optional<Value> found = params.find("source");
    return found ? found->string() : std::string_view();
}

// The envelope has already refused a "format" that is not a string or not accepted by the method.
SourceFormat format(const Value& params) {
    const std::optional<Value> found = params.find("format");
    return found && found->string() == "tws" ? SourceFormat::Tws : SourceFormat::Twc;
}

// Only the exact "flat" asks for the flat editor graph; none when "mode" is not a string.
std::optional<bool> flatMode(const Value& params) {
    const std::optional<Value> found = params.find("mode");
    if (!found) {
        return false;
    }
    if (!found->isString()) {
        return std::nullopt;
    }
    return found->string() == "flat";
}

// The include folders in order: a lone string is a list of one, null or absence none; none at
// all when a member is not a string.
std::optional<std::vector<std::string>> includePaths(const Value& params) {
    const std::optional<Value> found = params.find("include_paths");
    if (!found || found->isNull()) {
        return std::vector<std::string>{};
    }
    if (found->isString()) {
        return std::vector<std::string>{std::string(found->string())};
    }
    if (!found->isArray()) {
        return std::nullopt;
    }
    std::vector<std::string> paths;
    for (const Value path : found->elements()) {
        if (!path.isString()) {
            return std::nullopt;
        }
        paths.emplace_back(path.string());
    }
    return paths;
}

// The answer of a method that reads the graph document `key`; a request without one is refused
// like any other parameter fault rather than read as an empty document.
template <class Serve>
std::string withGraph(int id, const Value& params, const char* key, const Serve& serve) {
    const std::optional<Value> found = params.find(key);
    if (!found) {
        return errorAnswer(id, INVALID_PARAMS, std::string("missing ") + key);
    }
    return serve(*found);
}

// A record made for the answer alone is handed on, so that its large texts can be moved into it.
template <class Record, class Write>
std::string answerWith(int id, Record&& record, Write write) {
    return resultAnswer(id, [&](JsonWriter& out) { write(out, std::forward<Record>(record)); });
}

const char* const MODE_NOT_STRING = "mode must be a string";
const char* const INCLUDE_PATHS_NOT_STRINGS = "include_paths must be a string or an array of strings";

constexpr std::array<std::string_view, 10> NAMES{
    "initialize",      "formatTwc",          "validateTwc",   "parseToEditorGraph", "printFromEditorGraph",
    "parseToFlowGraph", "printFromFlowGraph", "getServerInfo", "getEditorProfile",   "checkStructure"};

const std::array METHODS{
    MethodEntry{NAMES[0], "serving initialize", false, FormatRule::Ignored,
                [](EditorService& service, int id, const Value&) {
                    const ServerIdentity identity = service.identity();
                    return resultAnswer(id, [&](JsonWriter& out) { writeInitializeResult(out, identity, NAMES); });
                }},
    MethodEntry{NAMES[1], "serving formatTwc", true, FormatRule::Ignored,
                [](EditorService& service, int id, const Value& params) {
                    return answerWith(id, service.formatTwc(source(params)), writeFormatResult);
                }},
    MethodEntry{NAMES[2], "serving validateTwc", true, FormatRule::Ignored,
                [](EditorService& service, int id, const Value& params) {
                    return answerWith(id, service.validateTwc(source(params)), writeValidateResult);
                }},
    MethodEntry{NAMES[3], "serving parseToEditorGraph", true, FormatRule::TwcOrTws,
                [](EditorService& service, int id, const Value& params) {
                    const auto flat = flatMode(params);
                    if (!flat) {
                        return errorAnswer(id, INVALID_PARAMS, MODE_NOT_STRING);
                    }
                    const auto paths = includePaths(params);
                    if (!paths) {
                        return errorAnswer(id, INVALID_PARAMS, INCLUDE_PATHS_NOT_STRINGS);
                    }
                    return answerWith(id, service.parseToEditorGraph(source(params), format(params), *flat, *paths),
                                      writeGraphResult);
                }},
    MethodEntry{NAMES[4], "serving printFromEditorGraph", true, FormatRule::TwcOnly,
                [](EditorService& service, int id, const Value& params) {
                    return withGraph(id, params, "graph", [&](const Value& graph) {
                        return answerWith(id, service.printFromEditorGraph(graph), writeFormatResult);
                    });
                }},
    MethodEntry{NAMES[5], "serving parseToFlowGraph", true, FormatRule::TwcOrTws,
                [](EditorService& service, int id, const Value& params) {
                    const auto paths = includePaths(params);
                    if (!paths) {
                        return errorAnswer(id, INVALID_PARAMS, INCLUDE_PATHS_NOT_STRINGS);
                    }
                    return answerWith(id, service.parseToFlowGraph(source(params), format(params), *paths),
                                      writeGraphResult);
                }},
    MethodEntry{NAMES[6], "serving printFromFlowGraph", true, FormatRule::TwcOnly,
                [](EditorService& service, int id, const Value& params) {
                    return withGraph(id, params, "flowGraph", [&](const Value& graph) {
                        return answerWith(id, service.printFromFlowGraph(graph), writeFormatResult);
                    });
                }},
    MethodEntry{NAMES[7], "serving getServerInfo", false, FormatRule::Ignored,
                [](EditorService& service, int id, const Value&) {
                    return answerWith(id, service.identity(), writeServerInfoResult);
                }},
    MethodEntry{NAMES[8], "serving getEditorProfile", false, FormatRule::Ignored,
                [](EditorService& service, int id, const Value&) {
                    return answerWith(id, service.editorProfile(), writeEditorProfileResult);
                }},
    MethodEntry{NAMES[9], "serving checkStructure", true, FormatRule::Ignored,
                [](EditorService& service, int id, const Value& params) {
                    return withGraph(id, params, "flowGraph", [&](const Value& graph) {
                        return answerWith(id, service.checkStructure(graph), writeCheckStructureResult);
                    });
                }},
};

}  // namespace

std::span<const std::string_view> methodNames() { return NAMES; }

const MethodEntry* findMethod(std::string_view name) {
    const auto found =
        std::find_if(METHODS.begin(), METHODS.end(), [name](const MethodEntry& entry) { return entry.name == name; });
    return found == METHODS.end() ? nullptr : &*found;
}

}  // namespace stvcc::server
