// The stand-in worker's reading of main.p for the extract pass: the public and event functions
// defined at the top level with their parameters, and the EmitEvent and Subscribe calls, as the
// manifest qorcc reads; and the script with the dialect's `event` keyword written as `public`,
// which is all this repository's compiler core needs to compile it. Any bytes are accepted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace qorcctest {

// Splits a script into tokens and walks them with a count of open braces, so that definitions are
// taken at depth 0 and calls only inside bodies. Token texts are views into the source, which must
// outlive them; the returned manifest and script hold copies, so a caller may then overwrite the
// source. The offsets of `event` keywords link the two halves: the walk collects them and the
// final copy replaces those bytes. Macros are not expanded. The helpers in detail pass token
// indexes, with tokens.size() standing for a bracket that is never closed.
struct ScriptToken {
    enum class Kind { Name, Number, String, Character, Punct };
    Kind kind = Kind::Punct;
    std::string_view text;  // a literal without its quotes
    std::size_t offset = 0;
    std::uint32_t line = 1;
};

// Reads the source once from front to back. at_ and line_ move together and are never reset, so
// tokens() gives its list only on the first call.
class ScriptTokenizer {
public:
    explicit ScriptTokenizer(std::string_view source) : source_(source) {}

    std::vector<ScriptToken> tokens() {
        std::vector<ScriptToken> out;
        // Stays true across blanks and comments, so an indented "#" still opens a directive, while
        // a "#" after code becomes an ordinary token.
        bool lineStart = true;
        while (at_ < source_.size()) {
            const char c = source_[at_];
            if (c == '\r' || c == '\n') {
                breakLine();
                lineStart = true;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
                ++at_;
                continue;
            }
            if (startsWith("//")) {
                skipToLineEnd();
                continue;
            }
            if (startsWith("/*")) {
                skipBlockComment();
                continue;
            }
            // Directive text yields no tokens, so a name or brace on a "#define" line cannot
            // disturb the depth count or pass for a call.
            if (c == '#' && lineStart) {
                skipToLineEnd();
                continue;
            }
            lineStart = false;
            if (c == '"' || c == '\'') {
                out.push_back(literal(c));
            } else if (isNameStart(c)) {
                out.push_back(run(ScriptToken::Kind::Name));
            } else if (c >= '0' && c <= '9') {
                out.push_back(run(ScriptToken::Kind::Number));
            } else if (startsWith("...")) {
                // Kept as one token because scanScript recognises a variadic parameter by
                // comparing a single token with "...".
                out.push_back({ScriptToken::Kind::Punct, source_.substr(at_, 3), at_, line_});
                at_ += 3;
            } else {
                // Anything else is one byte long: "==" gives two "=" tokens, and a byte outside
                // ASCII is a token of its own.
                out.push_back({ScriptToken::Kind::Punct, source_.substr(at_, 1), at_, line_});
                ++at_;
            }
        }
        return out;
    }

private:
    static bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '@'; }
    static bool isNameByte(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

    bool startsWith(std::string_view text) const { return source_.substr(at_, text.size()) == text; }

    void breakLine() {
        // "\r\n" counts as one line break, as do a lone "\r" and a lone "\n".
        if (source_[at_] == '\r' && at_ + 1 < source_.size() && source_[at_ + 1] == '\n') ++at_;
        ++at_;
        ++line_;
    }

    void skipToLineEnd() {
        while (at_ < source_.size() && source_[at_] != '\r' && source_[at_] != '\n') ++at_;
    }

    void skipBlockComment() {
        at_ += 2;
        while (at_ < source_.size() && !startsWith("*/")) {
            if (source_[at_] == '\r' || source_[at_] == '\n') breakLine();
            else ++at_;
        }
        // An unclosed comment leaves at_ at the end of the source; without the limit it would
        // stand past the end, where substr throws.
        at_ = std::min(at_ + 2, source_.size());
    }

    // Up to the closing quote on the same line; an unclosed literal ends with its line.
    ScriptToken literal(char quote) {
        const std::size_t start = at_++;
        while (at_ < source_.size() && source_[at_] != quote && source_[at_] != '\r' && source_[at_] != '\n') {
            // A backslash takes the next byte with it, so in "a\"b" the inner quote does not close
            // the literal. Before a line break it counts alone, which leaves the break for
            // tokens() to count.
            at_ += source_[at_] == '\\' && at_ + 1 < source_.size() && source_[at_ + 1] != '\r' && source_[at_ + 1] != '\n'
                       ? 2
                       : 1;
        }
        const std::size_t end = std::min(at_, source_.size());
        if (at_ < source_.size() && source_[at_] == quote) ++at_;
        return {quote == '"' ? ScriptToken::Kind::String : ScriptToken::Kind::Character,
                source_.substr(start + 1, end - start - 1), start, line_};
    }

    // A number also takes letters and dots, so 0x1F and 1.5 are one token each; a name stops at a
    // dot.
    ScriptToken run(ScriptToken::Kind kind) {
        const std::size_t start = at_;
        while (at_ < source_.size() && (isNameByte(source_[at_]) || (kind == ScriptToken::Kind::Number && source_[at_] == '.'))) {
            ++at_;
        }
        return {kind, source_.substr(start, at_ - start), start, line_};
    }

    std::string_view source_;
    std::size_t at_ = 0;
    std::uint32_t line_ = 1;
};

// What one scan returns: the data for the extract pass and the text to hand to the compiler.
struct ScriptScan {
    nlohmann::json manifest;
    std::string compilable;  // the script with `event` written as `public`
};

namespace detail {

// The kind is compared as well as the text, since a string literal "(" also has the text "(" and
// must not count as a bracket.
inline bool isPunct(const ScriptToken& token, std::string_view text) {
    return token.kind == ScriptToken::Kind::Punct && token.text == text;
}

inline bool isName(const ScriptToken& token, std::string_view text) {
    return token.kind == ScriptToken::Kind::Name && token.text == text;
}

// The index of the ")" that closes the "(" at `open`, or the end.
inline std::size_t closingParen(const std::vector<ScriptToken>& tokens, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < tokens.size(); ++i) {
        // The three bracket kinds share one counter, so a ")" inside a nested pair does not end
        // the search.
        if (isPunct(tokens[i], "(") || isPunct(tokens[i], "[") || isPunct(tokens[i], "{")) ++depth;
        if ((isPunct(tokens[i], ")") || isPunct(tokens[i], "]") || isPunct(tokens[i], "}")) && --depth == 0) return i;
    }
    return tokens.size();
}

// The arguments between the parentheses at `open` and `close`, split at their own commas.
inline std::vector<std::vector<ScriptToken>> arguments(const std::vector<ScriptToken>& tokens, std::size_t open,
                                                       std::size_t close) {
    std::vector<std::vector<ScriptToken>> args;
    // "()" has no arguments, rather than one empty argument.
    if (open + 1 >= close) return args;
    args.emplace_back();
    int depth = 0;
    for (std::size_t i = open + 1; i < close; ++i) {
        if (isPunct(tokens[i], "(") || isPunct(tokens[i], "[") || isPunct(tokens[i], "{")) ++depth;
        if (isPunct(tokens[i], ")") || isPunct(tokens[i], "]") || isPunct(tokens[i], "}")) --depth;
        // Only a comma outside nested brackets splits: "a, g(b, c)" gives two arguments, the
        // second being g(b, c).
        if (depth == 0 && isPunct(tokens[i], ",")) {
            args.emplace_back();
        } else {
            args.back().push_back(tokens[i]);
        }
    }
    return args;
}

// The text of an argument made of exactly one string literal, with its escapes left as written. A
// variable, an expression or adjoining literals give an empty string, which the manifest cannot
// tell from "".
inline std::string literalText(const std::vector<ScriptToken>& arg) {
    return arg.size() == 1 && arg[0].kind == ScriptToken::Kind::String ? std::string(arg[0].text) : std::string();
}

// Works out a parameter's name and type from its tokens. For "const Float:pos[SIZE] = ..." it
// skips const, takes Float as the tag and pos as the name, notes the "[", ignores SIZE because the
// name is already set, and stops at "=". The result is pos with type "array".
inline nlohmann::json param(const std::vector<ScriptToken>& tokens) {
    std::string tag;
    std::string name;
    bool array = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (isPunct(tokens[i], "=")) break;
        if (tokens[i].kind != ScriptToken::Kind::Name || isName(tokens[i], "const")) {
            array = array || isPunct(tokens[i], "[");
            continue;
        }
        if (i + 1 < tokens.size() && isPunct(tokens[i + 1], ":")) {
            tag = tokens[i].text;
            // Steps over the colon, so that the next name is read as the parameter's own.
            ++i;
        } else if (name.empty()) {
            name = tokens[i].text;
        }
    }
    // An array is reported as such whatever its tag; an unknown tag or none gives "cell".
    const char* type = array ? "array" : tag == "Float" ? "float" : tag == "Fixed" ? "fixed" : "cell";
    return {{"name", name}, {"type", type}};
}

}  // namespace detail

inline ScriptScan scanScript(std::string_view source) {
    using detail::isName;
    using detail::isPunct;
    const std::vector<ScriptToken> tokens = ScriptTokenizer(source).tokens();
    ScriptScan scan;
    // All four lists exist from the start, so a script without matches still gives empty arrays
    // rather than missing keys.
    scan.manifest = {{"publicFunctions", nlohmann::json::array()},
                     {"emitEventCalls", nlohmann::json::array()},
                     {"subscribeCalls", nlohmann::json::array()},
                     {"diagnostics", nlohmann::json::array()}};
    std::vector<std::size_t> eventKeywords;
    int depth = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const ScriptToken& token = tokens[i];
        if (isPunct(token, "{")) ++depth;
        // A stray "}" at the top level is ignored; a negative depth would hide the definitions
        // that follow.
        if (isPunct(token, "}") && depth > 0) --depth;
        if (depth == 0 && (isName(token, "forward") || isName(token, "native"))) {
            // Stops one token short of ";" or "{", so that the outer loop still sees a "{" and
            // counts it. Declarations add nothing to the manifest, but their `event` keyword must
            // still be replaced.
            while (i + 1 < tokens.size() && !isPunct(tokens[i + 1], ";") && !isPunct(tokens[i + 1], "{")) {
                if (isName(tokens[++i], "event")) eventKeywords.push_back(tokens[i].offset);
            }
            continue;
        }
        if (depth == 0 && (isName(token, "public") || isName(token, "event"))) {
            std::size_t at = i + 1;
            // Steps over a return tag, as in "public Float:speed()".
            if (at + 1 < tokens.size() && tokens[at].kind == ScriptToken::Kind::Name && isPunct(tokens[at + 1], ":")) at += 2;
            if (at + 1 >= tokens.size() || tokens[at].kind != ScriptToken::Kind::Name || !isPunct(tokens[at + 1], "(")) continue;
            const std::size_t close = detail::closingParen(tokens, at + 1);
            // Only a parameter list followed by "{" counts as a definition. An unclosed list has
            // close equal to tokens.size() and is dropped here too.
            if (close + 1 >= tokens.size() || !isPunct(tokens[close + 1], "{")) continue;
            if (token.text == "event") eventKeywords.push_back(token.offset);
            nlohmann::json params = nlohmann::json::array();
            for (const auto& arg : detail::arguments(tokens, at + 1, close)) {
                if (!(arg.size() == 1 && isPunct(arg[0], "..."))) params.push_back(detail::param(arg));
            }
            scan.manifest["publicFunctions"].push_back({{"name", tokens[at].text},
                                                        {"line", tokens[at].line},
                                                        {"keyword", token.text},
                                                        {"params", std::move(params)}});
            // Resumes after the ")", at the "{" that raises the depth to 1.
            i = close;
            continue;
        }
        // The index does not jump past the call afterwards, so a call nested in the arguments is
        // found as well.
        if (depth > 0 && i + 1 < tokens.size() && isPunct(tokens[i + 1], "(") &&
            (isName(token, "EmitEvent") || isName(token, "Subscribe"))) {
            const std::size_t close = detail::closingParen(tokens, i + 1);
            const auto args = detail::arguments(tokens, i + 1, std::min(close, tokens.size()));
            if (token.text == "EmitEvent") {
                // argCount leaves out the topic: EmitEvent("t", a, b) gives 2.
                scan.manifest["emitEventCalls"].push_back(
                    {{"topic", args.empty() ? std::string() : detail::literalText(args[0])},
                     {"line", token.line},
                     {"argCount", args.empty() ? 0 : args.size() - 1}});
            } else if (args.size() >= 2) {
                // With two arguments these are the path and the function; with more, the last two
                // are. Subscribe(x, "p", "f") has three, so first is 1. Calls with fewer than two
                // are left out.
                const std::size_t first = args.size() >= 3 ? args.size() - 2 : 0;
                scan.manifest["subscribeCalls"].push_back({{"path", detail::literalText(args[first])},
                                                           {"function", detail::literalText(args[first + 1])},
                                                           {"line", token.line}});
            }
        }
    }
    // Each replacement adds one byte, as "public" is one longer than "event".
    scan.compilable.reserve(source.size() + eventKeywords.size());
    std::size_t copied = 0;
    // The offsets are in ascending order because the walk only moves forward, and each piece
    // copied relies on that. For "event A(){}" the offset is 0, "public" is written, and copying
    // resumes at byte 5 with " A(){}". No line break is touched, so line numbers stay the same.
    for (const std::size_t offset : eventKeywords) {
        scan.compilable.append(source.substr(copied, offset - copied));
        scan.compilable.append("public");
        copied = offset + 5;
    }
    scan.compilable.append(source.substr(copied));
    return scan;
}

}  // namespace qorcctest
