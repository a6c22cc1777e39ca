// Configured programs and sections for the configuration generator tests.
#pragma once

// Configured programs for the tests of the configuration-section generator: read from program
// text where the parser takes the input, built by hand where only the records can hold it.

#include <gtest/gtest.h>

#include <string>

#include "stvcc/ast/Program.h"
#include "stvcc/twc/TwcParser.h"
#include "tests/stvcc/twc/BuiltInSchema.h"

namespace stvcc::config_test {

inline constexpr const char* SCRIPT_ID = "0b5e1b4c-7f6a-4c7e-9a51-3d7c2b1e0f11";
inline constexpr const char* SCRIPT_ID_HEX = "0b5e1b4c7f6a4c7e9a513d7c2b1e0f11";

// A program named `name` whose config section holds `rows`, followed by `rest`.
inline ast::Program configured(const std::string& rows, const std::string& rest = "chain c on device_start {\n}\n",
                               const std::string& name = "p", const std::string& scriptId = SCRIPT_ID) {
    const std::string text =
        "program \"" + name + "\"\nconfig \"" + scriptId + "\" {\n" + rows + "}\n" + rest;
    twc::TwcParser parser;
    auto parsed = parser.parse(text, twc::testing::builtInSchema(), nullptr, "fixture.twc");
    if (!parsed.isOk()) {
        ADD_FAILURE() << "fixture does not parse: " << parsed.error().front().message << "\n" << text;
        ast::Program empty;
        empty.config.emplace();
        return empty;
    }
    return std::move(parsed.value());
}

inline ast::ConfigDecl section(const std::string& rows) { return *configured(rows).config; }

inline ast::ParamDecl param(std::uint32_t id, std::uint8_t rom, ast::ParamType type, const std::string& symbol,
                            ast::Value defaultValue) {
    ast::ParamDecl decl;
    decl.id = id;
    decl.rom = rom;
    decl.type = type;
    decl.symbol = symbol;
    decl.defaultValue = std::move(defaultValue);
    return decl;
}

}  // namespace stvcc::config_test
