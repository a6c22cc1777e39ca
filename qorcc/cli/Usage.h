// Declares the usage text of qorcc.
#pragma once

#include <string_view>

namespace qorcc::cli {

// The usage text, ending with one line feed.
std::string_view usageText();

}  // namespace qorcc::cli
