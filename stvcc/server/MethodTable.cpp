#include "stvcc/server/MethodTable.h"

#include <algorithm>
#include <array>

#include "stvcc/server/JsonRpcServer.h"

namespace stvcc::server {

namespace {

using Json = nlohmann::json;

// The envelope has already refused a "source" that is not a string.
std::string source(const Json& params) {
    const auto found = params.find("source");
    return found == params.end() ? std::string() : found->get<std::string>();
}

// The graph conversions and the structure check join this table as their methods are built.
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
    MethodEntry{"getServerInfo", false, FormatRule::Ignored,
                [](JsonRpcServer& server, int id, const Json&) { return server.handleGetServerInfo(id); }},
    MethodEntry{"getEditorProfile", false, FormatRule::Ignored,
                [](JsonRpcServer& server, int id, const Json&) { return server.handleGetEditorProfile(id); }},
};

}  // namespace

std::span<const MethodEntry> methodTable() { return METHODS; }

const MethodEntry* findMethod(std::string_view name) {
    const auto found =
        std::find_if(METHODS.begin(), METHODS.end(), [name](const MethodEntry& entry) { return entry.name == name; });
    return found == METHODS.end() ? nullptr : &*found;
}

}  // namespace stvcc::server
