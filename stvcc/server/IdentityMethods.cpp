#include "stvcc/server/JsonRpcServer.h"
#include "stvcc/server/MethodTable.h"
#include "stvcc/server/ServerIdentity.h"

namespace stvcc::server {

// Both identity methods load the schema first, so the first of them pays for the load and logs
// it; the outcome does not change their answers.
std::string JsonRpcServer::handleInitialize(int id) {
    loadSchema();
    // The commands announced are the methods of the table, in its order.
    Json commands = Json::array();
    for (const MethodEntry& method : methodTable()) commands.push_back(std::string(method.name));
    return makeSuccessResponse(id, Json{{"commands", std::move(commands)},
                                        {"editorGraphVersion", m_capabilities.editorGraphVersion},
                                        {"protocolVersion", m_capabilities.protocolVersion}});
}

std::string JsonRpcServer::handleGetServerInfo(int id) {
    loadSchema();
    const Json capabilities{{"formatTwc", true},
                            {"graphKinds", textArray(GRAPH_KINDS)},
                            {"graphModes", textArray(GRAPH_MODES)},
                            {"parseToEditorGraph", true},
                            {"printFromEditorGraph", true},
                            {"readonlyGraph", true},
                            {"scriptParams", true},
                            {"structuredEditing", true},
                            {"validateTwc", true}};
    return makeSuccessResponse(id, Json{{"capabilities", capabilities},
                                        {"editorGraphVersion", m_capabilities.editorGraphVersion},
                                        {"profileVersion", std::string(PROFILE_VERSION)},
                                        {"protocolVersion", m_capabilities.protocolVersion},
                                        {"readonlyGraphVersion", READONLY_GRAPH_VERSION}});
}

}  // namespace stvcc::server
