// Decodes the endpoints and signatures of tw_project.json, and groups hexadecimal text as a UUID.
#include "qorcc/infrastructure/ProjectEndpointDecoding.h"

#include "qorcc/infrastructure/ProjectJsonValues.h"

namespace qorcc::infrastructure {

using domain::Diagnostic;
using domain::SignatureArg;
using nlohmann::json;

void decodeEndpoints(const json& value, std::vector<domain::Endpoint>& endpoints, std::vector<Diagnostic>& diagnostics,
                     const std::string& path) {
    if (!value.is_array()) return;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const json& element = value[i];
        // The skipped element still uses up its index: in [7, {...}] the signature of the object
        // is reported under "[1].signature".
        if (!element.is_object()) continue;
        domain::Endpoint endpoint;
        readString(element, "name", endpoint.name);
        if (const json* signature = member(element, "signature")) {
            endpoint.signature = decodeSignature(*signature, diagnostics, elementPath(path, i) + ".signature");
        }
        endpoints.push_back(std::move(endpoint));
    }
}

// An element is either an object with "type" and an optional "name", or a plain string that is the
// type itself. Every element yields an argument, even one that cannot be read, so later arguments
// keep their positions.
std::vector<SignatureArg> decodeSignature(const json& value, std::vector<Diagnostic>& diagnostics,
                                          const std::string& path) {
    std::vector<SignatureArg> signature;
    if (!value.is_array()) return signature;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const json& element = value[i];
        std::string typeText;
        SignatureArg arg;
        if (element.is_object()) {
            readString(element, "type", typeText);
            std::string name;
            readString(element, "name", name);
            // An empty name is treated like a missing one and leaves arg.name as it was
            // constructed.
            if (!name.empty()) arg.name = std::move(name);
        } else if (element.is_string()) {
            typeText = element.get<std::string>();
        }
        if (auto type = domain::parseSignatureArgType(typeText)) {
            arg.type = *type;
        } else {
            // Nothing is assigned to arg.type here. The argument keeps the type SignatureArg
            // starts with, so that initial value and the FST_CELL named in the message have to
            // agree.
            diagnostics.push_back(domain::projectDiagnostic(
                domain::Severity::Note, "PROJECT_BAD_SIGNATURE_ARG",
                "unknown signature arg type '" + typeText + "' at " + elementPath(path, i) + "; defaulting to FST_CELL"));
        }
        signature.push_back(std::move(arg));
    }
    return signature;
}

// Only the length is checked, not that the characters are hexadecimal, and whatever follows the
// 32nd is dropped. "0123456789abcdef0123456789abcdef" becomes
// "01234567-89ab-cdef-0123-456789abcdef", which is 32 characters and 4 dashes.
std::string hexToUuid(std::string_view text) {
    if (text.size() < 32) return {};
    std::string uuid;
    uuid.reserve(36);
    uuid.append(text.substr(0, 8)).append("-");
    uuid.append(text.substr(8, 4)).append("-");
    uuid.append(text.substr(12, 4)).append("-");
    uuid.append(text.substr(16, 4)).append("-");
    uuid.append(text.substr(20, 12));
    return uuid;
}

}  // namespace qorcc::infrastructure
