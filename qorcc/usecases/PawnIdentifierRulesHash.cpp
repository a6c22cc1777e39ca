// Computes the published rules hash once per process and the rules text carrying it.
#include "qorcc/usecases/PawnIdentifierRulesHash.h"

#include "qorcc/domain/PawnIdentifierRules.h"
#include "qorcc/domain/Sha256.h"

namespace qorcc::usecases {

std::string_view pawnIdentifierRulesHash() {
    // The rules are fixed for the life of the process; a function-local static makes the
    // first computation thread-safe.
    static const std::string hash =
        "sha256:" + sha256::hashHex(domain::canonicalisePawnIdentifierRulesJson(false, {}));
    return hash;
}

std::string pawnIdentifierRulesJsonWithHash() {
    return domain::canonicalisePawnIdentifierRulesJson(true, pawnIdentifierRulesHash());
}

}  // namespace qorcc::usecases
