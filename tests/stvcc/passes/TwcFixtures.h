#pragma once

// Program texts parsed by the real parser against the built-in schema, for tests that drive the
// passes the way a user's file does.

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "stvcc/adapters/SchemaLoader.h"
#include "stvcc/ast/Program.h"
#include "stvcc/embedded/DefaultLocalConst.h"
#include "stvcc/embedded/DefaultSchema.h"
#include "stvcc/twc/TwcParser.h"
#include "tests/stvcc/passes/PassFixtures.h"

namespace stvcc::test {

inline const schema::Schema& builtInSchema() {
    static const schema::Schema schema = [] {
        auto loaded = adapters::SchemaLoader().load(std::string(embedded::DEFAULT_SCHEMA));
        if (!loaded.isOk()) {
            throw std::runtime_error("the built-in schema does not load");
        }
        return loaded.value();
    }();
    return schema;
}

// The built-in schema with the built-in local-constant catalogue applied, as the driver has it.
inline const schema::Schema& builtInSchemaWithCatalogue() {
    static const schema::Schema schema = [] {
        schema::Schema s = builtInSchema();
        adapters::SchemaLoader().loadLocalConstsFromString(std::string(embedded::DEFAULT_LOCAL_CONST), s);
        return s;
    }();
    return schema;
}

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
