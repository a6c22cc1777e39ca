// Declares the line and literal rules shared by the writers of project.inc.
#pragma once

#include <sstream>
#include <string>
#include <string_view>

// Line and literal rules shared by the writers of project.inc.
namespace qorcc::infrastructure {

// The text and one line feed (never CR LF).
void emit(std::ostringstream& out, std::string_view text);

// The text as it may stand between the double quotes of a script string literal, or in a
// comment: a backslash before every backslash and double quote, and every control byte as
// a numeric escape, so that no project text can end a literal, a comment or a line.
// Other bytes, UTF-8 included, pass unchanged.
std::string escapeStr(std::string_view text);

// ASCII letters mapped byte by byte; other bytes unchanged.
std::string toUpperAscii(std::string_view text);
std::string toLowerAscii(std::string_view text);

}  // namespace qorcc::infrastructure
