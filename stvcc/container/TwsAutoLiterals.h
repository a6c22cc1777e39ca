// Auto literals (number-named globals standing for their number) and constant texts kept as references.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "stvcc/CopySafeVariant.h"
#include "stvcc/ast/Program.h"
#include "stvcc/container/TwsReaderState.h"

namespace stvcc::adapters {

// The value a number-named global stands for: integer, float, or its text when too wide.
using AutoLiteral = CopySafeVariant<std::int32_t, float, std::string>;

AutoLiteral autoLiteralValue(const std::string& text);

class TwsAutoLiterals {
public:
    explicit TwsAutoLiterals(TwsReaderState& state) : m_state(state) {}

    // Whether the global of this container name and entry stands for a literal.
    bool isAutoLiteral(const std::string& name, const nlohmann::json& entry) const;
    // The container names of the auto literals the page writes into; none without a schema.
    std::set<std::string> writtenAutoLiterals(const ast::Page& page) const;
    // Turns a bare text that names a declared self-named constant into a reference to it, where the
    // field takes references, and keeps that constant; nothing without a schema.
    void keepDeclaredNamesAsConstRefs(ast::Program& program);

private:
    TwsReaderState& m_state;
};

}  // namespace stvcc::adapters
