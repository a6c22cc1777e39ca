// Comment removal from Pawn source text, keeping every line feed so line numbers stay the author's.
#pragma once

#include <string>

namespace stvcc::text {

// Drops "/* ... */" comments but keeps their line feeds.
std::string removeBlockComments(const std::string& text);
// Drops "// ..." comments up to, not including, the line feed.
std::string removeLineComments(const std::string& text);
// Both kinds in one scan: the same text as removing block comments, then line comments.
std::string removeComments(const std::string& text);

}  // namespace stvcc::text
