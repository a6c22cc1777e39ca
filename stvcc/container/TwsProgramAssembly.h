// A container document and its chains assembled into a program: declarations and the page "Main".
#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "stvcc/ast/Program.h"
#include "stvcc/container/TwsChainFinder.h"
#include "stvcc/container/TwsReaderState.h"

namespace stvcc::adapters {

// Works on filled variable tables.
class TwsProgramAssembly {
public:
    explicit TwsProgramAssembly(TwsReaderState& state) : m_state(state) {}

    ast::Program buildProgram(const nlohmann::json& document, const std::vector<TwsChainInfo>& chains);
    // The page builder: every chain in list order, each under a name no earlier chain has.
    ast::Page buildMainPage(const std::vector<TwsChainInfo>& chains, const nlohmann::json& objects);

private:
    TwsReaderState& m_state;
};

}  // namespace stvcc::adapters
