// Names a handler parameter may take, and the published rules text.
#include <gtest/gtest.h>

#include <string>

#include "qorcc/domain/PawnIdentifierRules.h"

namespace {

using qorcc::domain::canonicalisePawnIdentifierRulesJson;
using qorcc::domain::isValidPawnParamName;

// Checks which names a handler parameter may take and the exact JSON text that states those rules.
// The first test works on single names and on the reserved word list, the second on the rendered
// text with and without its hash line. The word list is spelled out in the expected JSON, so
// adding a word changes that text and both sizes.
TEST(PawnIdentifierRules, ParameterNames) {
    const struct {
        const char* name;
        bool valid;
    } rows[] = {
        {"_", true},       {"x", true},        {"a1", true},       {"For", true},      {"float", true},
        {"String", true},  {"Default", true},  {"forward2", true}, {"", false},        {"1a", false},
        {"a b", false},    {"a-b", false},     {"\xC3\xA9t\xC3\xA9", false},           {"for", false},
        {"Float", false},  {"string", false},  {"default", false}, {"forward", false}, {"Fixed", false},
        {"while", false},  {"do", false},
    };
    // Reserved words match by exact case: "For" and "float" pass while "for" and "Float" do not.
    // Letters outside ASCII are refused.
    for (const auto& row : rows) EXPECT_EQ(isValidPawnParamName(row.name), row.valid) << "'" << row.name << "'";
    for (std::string_view word : qorcc::domain::pawnReservedWords()) EXPECT_FALSE(isValidPawnParamName(word)) << word;
}

TEST(PawnIdentifierRules, CanonicalText) {
    // With the flag off, the hash argument leaves no trace in the text.
    const std::string plain = canonicalisePawnIdentifierRulesJson(false, "ignored");
    EXPECT_EQ(plain,
              "{\n"
              "  \"rulesVersion\": \"1.0.0\",\n"
              "  \"pattern\": \"^[A-Za-z_][A-Za-z0-9_]*$\",\n"
              "  \"reservedWords\": [\"Fixed\", \"Float\", \"bool\", \"case\", \"const\", \"default\", \"do\", "
              "\"else\", \"false\", \"for\", \"forward\", \"goto\", \"if\", \"native\", \"new\", \"public\", "
              "\"return\", \"static\", \"stock\", \"string\", \"switch\", \"true\", \"void\", \"while\"]\n"
              "}\n");
    EXPECT_EQ(plain.size(), 302u);

    const std::string hash = "sha256:" + std::string(64, 'f');
    const std::string withHash = canonicalisePawnIdentifierRulesJson(true, hash);
    // The hash line adds 90 bytes to the 302: 16 up to the opening quote, 71 of hash text, and 3
    // for the quote, comma and line feed.
    EXPECT_EQ(withHash.size(), 392u);
    // The hash line stands between the version line and the pattern line.
    const std::string versionLine = "  \"rulesVersion\": \"1.0.0\",\n";
    // Offset 2 is just behind the opening brace and its line feed.
    EXPECT_EQ(withHash.find(versionLine + "  \"rulesHash\": \"" + hash + "\",\n  \"pattern\""), 2u);
}

}  // namespace
