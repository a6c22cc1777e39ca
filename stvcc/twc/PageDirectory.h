// The pages of the program being parsed, found by name, and the unique chain names within each page.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include "stvcc/ast/Program.h"
#include "stvcc/ast/UniqueChainName.h"

namespace stvcc::twc {

// The pages of the program being parsed, found by name, so that placing a chain costs the same
// however many chains the program already holds.
class PageDirectory {
public:
    void clear();

    // The page of that name, appended to the program when there is none yet.
    ast::Page& page(ast::Program& program, const std::string& name);

    // Appends the chain to the page of that name, under the name it was written with.
    void addChain(ast::Program& program, const std::string& pageName, ast::Chain chain);

    // Once every chain is placed: makes each chain's name unique within its page, as the chains
    // were added — the name itself, else the first free of name_2, name_3, ... (the names
    // ast::uniqueChainName gives). A page whose names all differ is left as it is, which spares
    // the usual program a set of every name.
    static void nameChains(ast::Program& program);

private:
    std::size_t pageIndex(ast::Program& program, const std::string& name);

    std::unordered_map<std::string, std::size_t> m_pageIndex;
};

}  // namespace stvcc::twc
