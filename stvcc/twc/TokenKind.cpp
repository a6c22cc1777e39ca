// Display names of the token kinds.
#include "stvcc/twc/TokenKind.h"

#include <array>

namespace stvcc::twc {

namespace {

// Indexed by the value of TokenKind, so the order must match the enumeration: KwProgram is 5 and
// finds "program". The array's size refuses surplus names, but a forgotten one would shift those
// after it and leave a null pointer at the end.
constexpr std::array<const char*, TOKEN_KIND_COUNT> kNames = {
    "NUMBER", "DURATION", "STRING", "ENUM", "IDENT",
    "program", "chain", "page", "on", "if", "else", "while", "do", "true", "false", "null",
    "break", "continue", "finish", "return", "wait_until", "import", "as", "const", "int", "float", "goto",
    "+", "-", "*", "/", "%", "<<", ">>", "&", "^", "|", "&&", "||",
    ">", "<", ">=", "<=", "==", "!=",
    "=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "^=", "|=",
    "(", ")", "{", "}", "[", "]", ",", ":", ";",
    "@name", "@define", "@pawn_path", "@ui", "NL", "EOF", "ERROR",
};

}  // namespace

const char* tokenKindName(TokenKind kind) {
    const auto index = static_cast<std::int32_t>(kind);
    // A value cast from an integer may lie outside the enumeration, so the range is tested before
    // the table is read.
    if (index < 0 || index >= TOKEN_KIND_COUNT) return "UNKNOWN";
    return kNames[static_cast<std::size_t>(index)];
}

}  // namespace stvcc::twc
