// A container document and its chains assembled into a program: declarations and the page "Main".
#include "stvcc/container/TwsProgramAssembly.h"

#include <set>
#include <string>

#include "stvcc/ast/UniqueChainName.h"
#include "stvcc/container/TwsAutoLiterals.h"
#include "stvcc/container/TwsChainBuilder.h"
#include "stvcc/container/TwsDeclarations.h"
#include "stvcc/container/TwsDocument.h"
#include "stvcc/container/TwsVarNames.h"

namespace stvcc::adapters {

using Json = nlohmann::json;

// The namer lives for one call only, so a second build of the page starts with every name free
// again and gives the chains the names the first build gave them.
ast::Page TwsProgramAssembly::buildMainPage(const std::vector<TwsChainInfo>& chains, const Json& objects) {
    ast::Page page;
    page.name = "Main";
    ast::ChainNamer names;
    for (const TwsChainInfo& info : chains) {
        ast::Chain chain = TwsChainBuilder(m_state).buildChain(info, objects);
        chain.name = names.take(chain.name);
        page.chains.push_back(std::move(chain));
    }
    return page;
}

ast::Program TwsProgramAssembly::buildProgram(const Json& document, const std::vector<TwsChainInfo>& chains) {
    ast::Program program;
    program.name = twsTextMember(document, "diagramName");
    program.version = 2;
    program.scripts = TwsDeclarations(m_state).buildScripts(twsListMember(document, "vars"));

    const Json& objects = twsListMember(document, "diagramObjects");
    // Marks where the page's own diagnostics begin, after those of the scripts, so that a second
    // build can drop just these.
    const std::size_t beforePage = m_state.diagnostics.size();
    ast::Page page = buildMainPage(chains, objects);
    const std::set<std::string> written = TwsAutoLiterals(m_state).writtenAutoLiterals(page);
    // The first build treated these names as auto literals, but the page turned out to write them.
    // They move to the declared names, and the page is built anew from the changed tables.
    if (!written.empty()) {
        for (const std::string& name : written) {
            m_state.autoLiteralGlobals.erase(name);
            m_state.declaredNames.insert(TwsVarNames(m_state).twcGlobalName(name));
        }
        // Without this cut, a problem met in both builds would be reported twice.
        m_state.diagnostics.resize(beforePage);
        page = buildMainPage(chains, objects);
    }
    // Variables come after the page because the block above may still change the declared names.
    program.vars = TwsDeclarations(m_state).buildVars();
    program.pages.push_back(std::move(page));
    TwsAutoLiterals(m_state).keepDeclaredNamesAsConstRefs(program);
    program.consts = TwsDeclarations(m_state).buildConsts();
    return program;
}

}  // namespace stvcc::adapters
