// schemaCanonicalText: the compact JSON layout of a configuration section behind the schema hash.
#pragma once

#include <string>

#include "stvcc/ast/Program.h"

namespace stvcc::config {

// The layout of a configuration section as one compact JSON text: script id, parameters and
// tombstones by id, with what the device stores of each (id, type, ROM key and size, default,
// limits, enum values). Labels, hints, groups, units, widgets, symbols and option labels are not
// part of it, so changing them keeps the schema hash. Its SHA-256 is the schema hash, whose first
// eight hex digits are the tag every configuration command carries.
std::string schemaCanonicalText(const ast::ConfigDecl& section);

}  // namespace stvcc::config
