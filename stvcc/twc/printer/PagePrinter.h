// Pages, chains and triggers, each chain's body from its steps or, verified, from its graph.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "stvcc/twc/printer/LoopPatternDetector.h"
#include "stvcc/twc/printer/PrintState.h"
#include "stvcc/twc/printer/PrinterNames.h"
#include "stvcc/twc/printer/PrinterValues.h"

namespace stvcc::twc {

// Loop detection results for whole chains, by chain name.
using ChainLoops = std::map<std::string, adapters::editor::LoopDetectionResult>;

class PagePrinter {
public:
    explicit PagePrinter(PrintState& state) : m_state(state), m_names(state), m_values(state) {}

    void printPages(std::ostringstream& out, const std::vector<ast::Page>& pages, const ChainLoops& loops);

private:
    void printChain(std::ostringstream& out, const ast::Chain& chain, int indent, const ChainLoops& loops);
    // The steps of one chain between its braces: from the chain's graph in verified-chain mode, else
    // in label and jump form with detected loops.
    void printChainBody(std::ostringstream& out, const ast::Chain& chain, int indent, const ChainLoops& loops);
    void printTrigger(std::ostringstream& out, const ast::Trigger& trigger);

    PrintState& m_state;
    PrinterNames m_names;
    PrinterValues m_values;
};

}  // namespace stvcc::twc
