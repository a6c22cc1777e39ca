// Writes a diagnostic as the JSON object of the output documents.
#include "qorcc/wire/DiagnosticJson.h"

#include <string>

namespace qorcc::wire {

nlohmann::json diagnosticToJson(const domain::Diagnostic& diagnostic) {
    // The json type keeps its keys sorted, so the order of the assignments below does not affect
    // the written text.
    nlohmann::json object = nlohmann::json::object();
    object["severity"] = std::string(domain::severityText(diagnostic.severity));
    object["source"] = std::string(domain::sourceText(diagnostic.source));
    object["message"] = diagnostic.message;
    if (!diagnostic.code.empty()) object["code"] = diagnostic.code;
    // An unset line or column leaves its key out instead of writing null or 0, so readers must
    // test for the key.
    if (diagnostic.line) object["line"] = *diagnostic.line;
    if (diagnostic.column) object["column"] = *diagnostic.column;
    if (!diagnostic.sourceDetail.empty()) object["sourceDetail"] = diagnostic.sourceDetail;
    if (!diagnostic.includeStack.empty()) object["includeStack"] = diagnostic.includeStack;
    return object;
}

}  // namespace qorcc::wire
