// The published rules hash: stable across calls, equal to the one inside the exported text,
// and pinned, since callers compare it with what they saw before.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "qorcc/domain/PawnIdentifierRules.h"
#include "qorcc/domain/Sha256.h"
#include "qorcc/usecases/PawnIdentifierRulesHash.h"

namespace {

using qorcc::usecases::pawnIdentifierRulesHash;
using qorcc::usecases::pawnIdentifierRulesJsonWithHash;

TEST(PawnIdentifierRulesHash, IsTheDigestOfTheTextWithoutHash) {
    const std::string_view hash = pawnIdentifierRulesHash();
    EXPECT_EQ(hash, "sha256:c5d97d2a57115b2ba306593e534329e932bf6b0abef54d98322c02f8c8869793");
    EXPECT_EQ(hash, "sha256:" + qorcc::sha256::hashHex(qorcc::domain::canonicalisePawnIdentifierRulesJson(false, {})));
    EXPECT_EQ(pawnIdentifierRulesHash().data(), hash.data());

    const std::string exported = pawnIdentifierRulesJsonWithHash();
    const nlohmann::json document = nlohmann::json::parse(exported);
    EXPECT_EQ(document.at("rulesHash").get<std::string>(), hash);
    EXPECT_EQ(document.at("reservedWords").size(), 24u);
    EXPECT_EQ(exported.back(), '\n');
}

}  // namespace
