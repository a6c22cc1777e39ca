// The pages of the program being parsed, found by name, and the unique chain names within each page.
#include "stvcc/twc/PageDirectory.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace stvcc::twc {

// The stored indices refer to the pages of one program, so the directory must be cleared before it
// serves another.
void PageDirectory::clear() { m_pageIndex.clear(); }

std::size_t PageDirectory::pageIndex(ast::Program& program, const std::string& name) {
    const auto found = m_pageIndex.find(name);
    if (found != m_pageIndex.end()) return found->second;
    // The map keeps an index rather than a pointer, which stays right when later pages make the
    // list move its elements.
    program.pages.push_back(ast::Page{name, {}});
    const std::size_t index = program.pages.size() - 1;
    m_pageIndex.emplace(name, index);
    return index;
}

ast::Page& PageDirectory::page(ast::Program& program, const std::string& name) {
    return program.pages[pageIndex(program, name)];
}

void PageDirectory::addChain(ast::Program& program, const std::string& pageName, ast::Chain chain) {
    program.pages[pageIndex(program, pageName)].chains.push_back(std::move(chain));
}

void PageDirectory::nameChains(ast::Program& program) {
    // Views of the chain names, sorted to bring duplicates together while the chains keep their
    // order. They are refilled for each page, and no name changes until the duplicate test is
    // done.
    std::vector<std::string_view> names;
    for (ast::Page& page : program.pages) {
        names.clear();
        names.reserve(page.chains.size());
        for (const ast::Chain& chain : page.chains) names.emplace_back(chain.name);
        std::sort(names.begin(), names.end());
        if (std::adjacent_find(names.begin(), names.end()) == names.end()) continue;
        // A new namer for each page, so equal names on different pages do not affect each other.
        // Two chains "a" on one page become "a" and "a_2".
        ast::ChainNamer namer;
        for (ast::Chain& chain : page.chains) chain.name = namer.take(chain.name);
    }
}

}  // namespace stvcc::twc
