// The kinds of program text tokens and their display names.
#pragma once

#include <cstdint>

namespace stvcc::twc {

// Kinds 5..26 are the keywords; their display name is the keyword itself.
enum class TokenKind : std::int32_t {
    Number = 0,
    Duration,
    String,
    Enum,
    Ident,
    KwProgram,  // 5
    KwChain,
    KwPage,
    KwOn,
    KwIf,
    KwElse,  // 10
    KwWhile,
    KwDo,
    KwTrue,
    KwFalse,
    KwNull,  // 15
    KwBreak,
    KwContinue,
    KwFinish,
    KwReturn,
    KwWaitUntil,  // 20
    KwImport,
    KwAs,
    KwConst,
    KwInt,
    KwFloat,  // 25
    KwGoto,
    Plus,
    Minus,
    Star,
    Slash,  // 30
    Percent,
    Shl,
    Shr,
    Amp,
    Caret,  // 35
    Pipe,
    AmpAmp,
    PipePipe,
    Greater,
    Less,  // 40
    GreaterEq,
    LessEq,
    EqEq,
    NotEq,
    Assign,  // 45
    PlusAssign,
    MinusAssign,
    StarAssign,
    SlashAssign,
    PercentAssign,  // 50
    ShlAssign,
    ShrAssign,
    AmpAssign,
    CaretAssign,
    PipeAssign,  // 55
    LParen,
    RParen,
    LBrace,
    RBrace,
    LBracket,  // 60
    RBracket,
    Comma,
    Colon,
    Semicolon,  // never produced: ";" becomes NL
    AtName,     // 65
    AtDefine,
    AtPawnPath,
    AtUi,
    Newline,
    Eof,  // 70
    Error,
};

inline constexpr std::int32_t TOKEN_KIND_COUNT = 72;

// Display name used in messages; "UNKNOWN" outside the enumeration.
const char* tokenKindName(TokenKind kind);

}  // namespace stvcc::twc
