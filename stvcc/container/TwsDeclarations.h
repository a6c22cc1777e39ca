// Container variables as the program's scripts, globals and constants.
#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "stvcc/ast/Program.h"
#include "stvcc/container/TwsReaderState.h"

namespace stvcc::adapters {

// Builds from the filled variable tables; the globals after the auto literals are settled, the
// constants after the constant references are.
class TwsDeclarations {
public:
    explicit TwsDeclarations(TwsReaderState& state) : m_state(state) {}

    // In container order; a second script of one name is an error.
    std::vector<ast::ScriptDecl> buildScripts(const nlohmann::json& vars);
    std::vector<ast::VarDecl> buildVars() const;
    std::vector<ast::ConstDecl> buildConsts() const;

private:
    TwsReaderState& m_state;
};

}  // namespace stvcc::adapters
