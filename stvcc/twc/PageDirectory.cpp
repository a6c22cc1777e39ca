#include "stvcc/twc/PageDirectory.h"

#include <utility>

namespace stvcc::twc {

void PageDirectory::clear() {
    m_pageIndex.clear();
    m_names.clear();
}

std::size_t PageDirectory::pageIndex(ast::Program& program, const std::string& name) {
    const auto found = m_pageIndex.find(name);
    if (found != m_pageIndex.end()) return found->second;
    program.pages.push_back(ast::Page{name, {}});
    const std::size_t index = program.pages.size() - 1;
    m_pageIndex.emplace(name, index);
    m_names.resize(program.pages.size());
    return index;
}

ast::Page& PageDirectory::page(ast::Program& program, const std::string& name) {
    return program.pages[pageIndex(program, name)];
}

void PageDirectory::addChain(ast::Program& program, const std::string& pageName, ast::Chain chain) {
    const std::size_t index = pageIndex(program, pageName);
    chain.name = m_names[index].take(chain.name);
    program.pages[index].chains.push_back(std::move(chain));
}

}  // namespace stvcc::twc
