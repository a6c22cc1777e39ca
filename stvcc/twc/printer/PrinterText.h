// Text pieces every printer writes: indentation, quoted texts and editor placements.
#pragma once

#include <sstream>
#include <string>

#include "stvcc/ast/Program.h"

namespace stvcc::twc {

void writeIndent(std::ostringstream& out, int n);
// A quoted text literal with its escapes.
void printString(std::ostringstream& out, const std::string& text);
// The `@ui(...)` line of an editor placement.
void printUiAnnotation(std::ostringstream& out, const ast::UiMetadata& ui, int indent);

}  // namespace stvcc::twc
