// Declares the persisted-handles comment block of main.p: its marker, rendering and replacement.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "qorcc/domain/LineEnding.h"

// The persisted-handles comment block of main.p: how a handler reaches the configuration, the
// archive and the live data whose handles init() stored.
namespace qorcc::domain {

// The lines that begin the block's first line.
inline constexpr std::string_view kCheatSheetMarker = "// ---- Persisted handles";

// The block for the project's sections; empty when all three names are empty.
std::string renderHandlesCheatSheet(std::string_view configName, std::string_view archiveName,
                                    std::string_view liveDataName, LineEnding ending);

// The text with its block replaced by `block` (an empty block removes it); absent when the text
// holds no block. The block runs from the start of the line holding the first marker over the
// comment lines that follow, up to the first line that is empty or is not a comment: what follows
// a blank line is the user's.
std::optional<std::string> replaceCheatSheetBlock(std::string_view text, std::string_view block);

}  // namespace qorcc::domain
