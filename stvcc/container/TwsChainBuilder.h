// One chain of the diagram as a program chain: its trigger, its steps, branches, jumps and labels.
#pragma once

#include <nlohmann/json.hpp>

#include "stvcc/ast/Program.h"
#include "stvcc/container/TwsChainFinder.h"
#include "stvcc/container/TwsReaderState.h"

namespace stvcc::adapters {

class TwsChainBuilder {
public:
    explicit TwsChainBuilder(TwsReaderState& state) : m_state(state) {}

    // The chain named after its trigger; the page gives it its final name.
    ast::Chain buildChain(const TwsChainInfo& info, const nlohmann::json& objects);

private:
    void setTriggerParams(ast::Chain& chain, const nlohmann::json& head);
    // The schema that says which blocks branch on their result: the reader's, else the built-in one.
    const schema::Schema* resultSchema();

    TwsReaderState& m_state;
};

}  // namespace stvcc::adapters
