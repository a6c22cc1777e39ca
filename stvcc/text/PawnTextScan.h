// Byte scanners over Pawn source text, shared by the passes and the script preparation.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// Small scanners for Pawn source text, shared by the script preparation and the passes that read scripts. They stand in for regular expressions so that a long
// script cannot exhaust the stack of a backtracking matcher; word characters and white space
// follow the ECMAScript meaning of \w and \s on bytes.
namespace stvcc::text::pawn_scan {

inline bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// \b between text[pos - 1] and text[pos].
inline bool isBoundary(std::string_view text, std::size_t pos) {
    const bool before = pos > 0 && pos <= text.size() && isWordChar(text[pos - 1]);
    const bool after = pos < text.size() && isWordChar(text[pos]);
    return before != after;
}

// The position after \s* from pos.
inline std::size_t skipSpaces(std::string_view text, std::size_t pos) {
    while (pos < text.size() && isSpace(text[pos])) {
        ++pos;
    }
    return pos;
}

// The position after [ \t]* from pos.
inline std::size_t skipBlanks(std::string_view text, std::size_t pos) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) {
        ++pos;
    }
    return pos;
}

inline bool hasAt(std::string_view text, std::size_t pos, std::string_view word) {
    return pos <= text.size() && text.substr(pos, word.size()) == word;
}

// The end of a run of bytes none of which is in `stops`, from pos. The library's find_first_of
// calls memchr for every byte of the text; one stop is one search, a few are compared inline.
inline std::size_t runUntil(std::string_view text, std::size_t pos, std::string_view stops) {
    if (stops.size() == 1) {
        return std::min(text.find(stops[0], pos), text.size());
    }
    const auto isStop = [&](char c) { return std::find(stops.begin(), stops.end(), c) != stops.end(); };
    while (pos < text.size() && !isStop(text[pos])) {
        ++pos;
    }
    return std::min(pos, text.size());
}

// The text without leading and trailing blanks, tabs, carriage returns and line feeds.
inline std::string trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The position after "(" when one follows \s* from pos; npos otherwise.
inline std::size_t openParenAfter(std::string_view text, std::size_t pos) {
    pos = skipSpaces(text, pos);
    return pos < text.size() && text[pos] == '(' ? pos + 1 : std::string_view::npos;
}

}  // namespace stvcc::text::pawn_scan
