// The value of a STRING token's text, its escapes decoded.
#include "stvcc/twc/StringLiteral.h"

namespace stvcc::twc {

std::string decodeStringLiteral(std::string_view text) {
    // The length test matters for a lone quote, which is both the first and the last character.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::string(text);
    const std::string_view body = text.substr(1, text.size() - 2);
    std::string out;
    out.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        // A backslash that ends the body has nothing to escape and is kept as it is.
        if (c != '\\' || i + 1 >= body.size()) {
            out.push_back(c);
            continue;
        }
        // The escaped character is consumed here, so it cannot start another escape: two
        // backslashes and an "n" give one backslash and an "n", not a line feed.
        const char escaped = body[++i];
        switch (escaped) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '0': out.push_back('\0'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            default:
                out.push_back('\\');
                out.push_back(escaped);
                break;
        }
    }
    return out;
}

}  // namespace stvcc::twc
