#include "stvcc/server/MethodTable.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "stvcc/server/JsonRpcServer.h"

namespace stvcc::server {

namespace {

using Json = nlohmann::json;

constexpr int INVALID_PARAMS = -32602;

// The envelope has already refused a "source" that is not a string.
std::string source(const Json& params) {
    const auto found = params.find("source");
    return found == params.end() ? std::string() : found->get<std::string>();
}

// The envelope has already refused a "format" that is not a string or not accepted by the method.
JsonRpcServer::SourceFormat format(const Json& params) {
    const auto found = params.find("format");
    return found != params.end() && found->get<std::string>() == "tws" ? JsonRpcServer::SourceFormat::Tws
                                                                         : JsonRpcServer::SourceFormat::Twc;
}

// Only the exact "flat" asks for the flat editor graph; none when "mode" is not a string.
std::optional<bool> flatMode(const Json& params) {
    const auto found = params.find("mode");
    if (found == params.end()) {
        return false;
    }
    if (!found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>() == "flat";
}

// The include folders in order: a lone string is a list of one, null or absence none; none at
// all when a member is not a string.
std::optional<std::vector<std::string>> includePaths(const Json& params) {
    const auto found = params.find("include_paths");
    if (found == params.end() || found->is_null()) {
        return std::vector<std::string>{};
    }
    if (found->is_string()) {
        return std::vector<std::string>{found->get<std::string>()};
    }
    if (!found->is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> paths;
    for (const Json& path : *found) {
        if (!path.is_string()) {
            return std::nullopt;
        }
        paths.push_back(path.get<std::string>());
    }
    return paths;
}

// The answer of a method that reads the graph document `key`; a request without one is refused
// like any other parameter fault rather than read as an empty document.
template <class Serve>
std::string withGraph(int id, const Json& params, const char* key, const Serve& serve) {
    const auto found = params.find(key);
    if (found == params.end()) {
        return JsonRpcServer::makeErrorResponse(id, INVALID_PARAMS, std::string("missing ") + key);
    }
    return serve(*found);
}

const char* const MODE_NOT_STRING = "mode must be a string";
const char* const INCLUDE_PATHS_NOT_STRINGS = "include_paths must be a string or an array of strings";

const std::array METHODS{
    MethodEntry{"initialize", false, FormatRule::Ignored,
                [](JsonRpcServer& server, int id, const Json&) { return server.handleInitialize(id); }},
    MethodEntry{"formatTwc", true, FormatRule::Ignored,
                [](JsonRpcServer& server, int id, const Json& params) {
                    return server.handleFormatTwc(id, source(params));
                }},
    MethodEntry{"validateTwc", true, FormatRule::Ignored,
                [](JsonRpcServer& server, int id, const Json& params) {
                    return server.handleValidateTwc(id, source(params));
                }},
    MethodEntry{"parseToEditorGraph", true, FormatRule::TwcOrTws,
                [](JsonRpcServer& server, int id, const Json& params) {
                    const auto flat = flatMode(params);
                    if (!flat) {
                        return JsonRpcServer::makeErrorResponse(id, INVALID_PARAMS, MODE_NOT_STRING);
                    }
                    const auto paths = includePaths(params);
                    if (!paths) {
                        return JsonRpcServer::makeErrorResponse(id, INVALID_PARAMS, INCLUDE_PATHS_NOT_STRINGS);
                    }
                    return server.handleParseToEditorGraph(id, source(params), format(params), *flat, *paths);
                }},
    MethodEntry{"printFromEditorGraph", true, FormatRule::TwcOnly,
                [](JsonRpcServer& server, int id, const Json& params) {
                    return withGraph(id, params, "graph", [&](const Json& graph) {
                        return server.handlePrintFromEditorGraph(id, graph, format(params));
                    });
                }},
    MethodEntry{"parseToFlowGraph", true, FormatRule::TwcOrTws,
                [](JsonRpcServer& server, int id, const Json& params) {
                    const auto paths = includePaths(params);
                    if (!paths) {
                        return JsonRpcServer::makeErrorResponse(id, INVALID_PARAMS, INCLUDE_PATHS_NOT_STRINGS);
                    }
                    return server.handleParseToFlowGraph(id, source(params), format(params), *paths);
                }},
    MethodEntry{"printFromFlowGraph", true, FormatRule::TwcOnly,
                [](JsonRpcServer& server, int id, const Json& params) {
                    return withGraph(id, params, "flowGraph", [&](const Json& graph) {
                        return server.handlePrintFromFlowGraph(id, graph, format(params));
                    });
                }},
    MethodEntry{"getServerInfo", false, FormatRule::Ignored,
                [](JsonRpcServer& server, int id, const Json&) { return server.handleGetServerInfo(id); }},
    MethodEntry{"getEditorProfile", false, FormatRule::Ignored,
                [](JsonRpcServer& server, int id, const Json&) { return server.handleGetEditorProfile(id); }},
    MethodEntry{"checkStructure", true, FormatRule::Ignored,
                [](JsonRpcServer& server, int id, const Json& params) {
                    return withGraph(id, params, "flowGraph",
                                     [&](const Json& graph) { return server.handleCheckStructure(id, graph); });
                }},
};

}  // namespace

std::span<const MethodEntry> methodTable() { return METHODS; }

const MethodEntry* findMethod(std::string_view name) {
    const auto found =
        std::find_if(METHODS.begin(), METHODS.end(), [name](const MethodEntry& entry) { return entry.name == name; });
    return found == METHODS.end() ? nullptr : &*found;
}

}  // namespace stvcc::server
