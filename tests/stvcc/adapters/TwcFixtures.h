// Parsing program texts with the real parser and the built-in schema, for the pass tests.
#pragma once

// Program texts parsed by the real parser against the built-in schema, for tests that drive the
// passes the way a user's file does.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "stvcc/ast/Program.h"
#include "stvcc/twc/TwcParser.h"
#include "tests/stvcc/adapters/PassFixtures.h"
#include "tests/stvcc/twc/BuiltInSchema.h"

namespace stvcc::test {

using twc::testing::builtInSchema;
using twc::testing::builtInSchemaWithCatalogue;

// The parsed program, or none after reporting the parse diagnostics as a test failure.
inline std::optional<ast::Program> parseTwc(const std::string& text, const schema::Schema& schema) {
    twc::TwcParser parser;
    auto parsed = parser.parse(text, schema, nullptr, "main.twc");
    if (!parsed.isOk()) {
        std::string lines;
        for (const std::string& line : describe(parsed.error())) {
            lines += "\n  " + line;
        }
        ADD_FAILURE() << "parse failed:" << lines << "\nin:\n" << text;
        return std::nullopt;
    }
    return parsed.value();
}

}  // namespace stvcc::test
