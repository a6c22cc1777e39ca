// Writes lines of project.inc, escapes texts for script literals and comments, and maps ASCII case.
#include "qorcc/infrastructure/IncludeText.h"

#include "qorcc/domain/ProjectTextRules.h"

namespace qorcc::infrastructure {

void emit(std::ostringstream& out, std::string_view text) {
    out << text << '\n';
}

std::string escapeStr(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            escaped.push_back('\\');
            escaped.push_back(c);
        } else if (domain::isControlCharacter(byte)) {
            // The script language's decimal escape; the semicolon ends it before any digit that follows.
            escaped += "\\" + std::to_string(byte) + ";";
        } else {
            escaped.push_back(c);
        }
    }
    return escaped;
}

std::string toUpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

std::string toLowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

}  // namespace qorcc::infrastructure
