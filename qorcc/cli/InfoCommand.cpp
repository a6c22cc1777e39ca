// The info road: the tool's identity document or the exported identifier rules.
#include "qorcc/cli/InfoCommand.h"

#include <string>

#include "qorcc/cli/OutputDocument.h"
#include "qorcc/usecases/PawnIdentifierRulesHash.h"

namespace qorcc::cli {

namespace {

// "<system>-<machine>" of the platform this executable was built for.
std::string platformText() {
#if defined(__APPLE__)
    std::string system = "darwin";
#elif defined(__linux__)
    std::string system = "linux";
#elif defined(_WIN32)
    std::string system = "windows";
#else
    std::string system = "unknown";
#endif
#if defined(__x86_64__) || defined(_M_X64)
    return system + "-x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    // With the system chosen above, a 64-bit ARM build for Linux gives "linux-arm64".
    return system + "-arm64";
#else
    return system + "-unknown";
#endif
}

}  // namespace

// The one source of the identity for both the info document and the build road, so a version
// changed here changes in both. languageProfileHash is not set here and keeps the value that
// RuntimeIdentity starts with.
domain::RuntimeIdentity makeIdentity() {
    domain::RuntimeIdentity identity;
    identity.version = "0.1.0";
    identity.platform = platformText();
    identity.protocolVersion = "1.0.0";
    identity.identityTag = "L1";
    identity.identityNumber = 0x100000;
    return identity;
}

int runInfo(const RunContext& context, bool exportRules) {
    // The rules text goes out as it is, not through writeJson, so no line feed is added here.
    if (exportRules) {
        context.out << usecases::pawnIdentifierRulesJsonWithHash() << std::flush;
        return 0;
    }
    const domain::RuntimeIdentity identity = makeIdentity();
    // The order of entries does not matter, because the keys are sorted on output.
    // "protocolVersion" and the "cli" entry share one field and so agree, while the manifest and
    // worker versions are literals to be changed by hand.
    const nlohmann::json document = {
        {"buildId", ""},
        {"languageProfileHash", identity.languageProfileHash},
        {"mock", false},
        {"ok", true},
        {"pawnIdentifierRulesHash", std::string(usecases::pawnIdentifierRulesHash())},
        {"scriptccVersion", "vendored"},
        {"platform", identity.platform},
        {"protocol", {{"cli", identity.protocolVersion}, {"manifest", "1.0.0"}, {"worker", "2.0.0"}}},
        {"protocolVersion", identity.protocolVersion},
        {"qorccVersion", identity.version},
    };
    writeJson(document, context.out);
    return 0;
}

}  // namespace qorcc::cli
