// The value of a JSON number's text, typed as the JSON library types it.
#pragma once

#include <string_view>

#include "stvcc/json/Document.h"

namespace stvcc::json {

// `text` is a number as the JSON grammar writes it. A double past the range of doubles comes out
// infinite (the reader refuses such numbers, as the library does).
Number numberOfText(std::string_view text);

}  // namespace stvcc::json
