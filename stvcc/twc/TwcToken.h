// One token with its own text and span, as the lexer's token vector holds it.
#pragma once

#include <string>

#include "stvcc/Diagnostic.h"
#include "stvcc/twc/TokenKind.h"

namespace stvcc::twc {

// The text is the source text, except: DURATION holds milliseconds in decimal, an NL made at a
// line break holds backslash-n, an NL made from ";" holds ";", and EOF is empty.
struct TwcToken {
    TokenKind kind = TokenKind::Eof;
    std::string text;
    Span span;

    bool operator==(const TwcToken&) const = default;
};

}  // namespace stvcc::twc
