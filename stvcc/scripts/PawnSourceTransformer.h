#pragma once

#include <string>

namespace stvcc::adapters {

// Per-text preparations of Pawn script sources.
class PawnSourceTransformer {
public:
    // Drops "/* ... */" comments but keeps their line feeds, so line numbers stay.
    static std::string removeBlockComments(const std::string& text);
    // Drops "// ..." comments up to, not including, the line feed.
    static std::string removeLineComments(const std::string& text);
};

}  // namespace stvcc::adapters
