#include "stvcc/server/DiagnosticsJson.h"
#include "stvcc/server/JsonRpcServer.h"

namespace stvcc::server {

// Parsing, the six AST passes, the lowering and the three graph checks; never the configuration
// generator, the scripts or the image. Program text only, imports without include paths.
JsonRpcServer::ValidateResult JsonRpcServer::doValidateTwc(const std::string& source) {
    return ValidateResult{runTwcPipeline(source, PipelineStage::GraphChecks, {}).diagnostics};
}

std::string JsonRpcServer::handleValidateTwc(int id, const std::string& source) {
    return makeSuccessResponse(id, Json{{"diagnostics", diagnosticsToJson(doValidateTwc(source).diagnostics)}});
}

}  // namespace stvcc::server
