// The fixed script texts of the generated configuration scripts: support, init and setter parts.
#pragma once

#include <string_view>

// The fixed Pawn text of the generated configuration scripts. Every line ends with a line feed.
namespace stvcc::config {

// The support functions that end the common source of both scripts: the step and text checks and
// the float test.
extern const std::string_view SUPPORT_TEXT;

// The init script after the common source: every parameter taken from ROM, the rejected values
// marked. "@COUNT@" stands for the number of parameters.
extern const std::string_view INIT_TEXT;

// The setter script's buffers and helpers: the answer writer and the value grammars.
extern const std::string_view SETTER_DECLARATIONS_TEXT;

// The setter script's main: the head check, then a read or a write of one parameter. "@PREFIX@"
// stands for the command name and a blank, "@TAG@" for the schema tag.
extern const std::string_view SETTER_MAIN_TEXT;

}  // namespace stvcc::config
