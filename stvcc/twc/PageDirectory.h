#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "stvcc/ast/Program.h"
#include "stvcc/ast/UniqueChainName.h"

namespace stvcc::twc {

// The pages of the program being parsed, found by name, and the chain names taken in each, so
// that placing a chain costs the same however many chains the page already holds. Gives the
// names ast::uniqueChainName gives: the name itself, else the first free of name_2, name_3, ...
class PageDirectory {
public:
    void clear();

    // The page of that name, appended to the program when there is none yet.
    ast::Page& page(ast::Program& program, const std::string& name);

    // Appends the chain to the page of that name under a name unique within the page.
    void addChain(ast::Program& program, const std::string& pageName, ast::Chain chain);

private:
    std::size_t pageIndex(ast::Program& program, const std::string& name);

    std::unordered_map<std::string, std::size_t> m_pageIndex;
    std::vector<ast::ChainNamer> m_names;  // by page index
};

}  // namespace stvcc::twc
