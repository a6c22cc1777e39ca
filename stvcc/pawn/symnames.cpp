// Symbol names of user-defined operators and their readable display form.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "stvcc/pawn/sc.h"

namespace {

// Encodes user-defined operators as symbol names made of hexadecimal tags and the operator text,
// and turns such names back into text with tag names. operator_symname writes what funcdisplayname
// later splits, so both must agree on the order of the parts. The split relies on each tag
// starting with a decimal digit, which the zero added here ensures. The tag names for display come
// from tagname_tab.
std::string tagText(int tag) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%x", static_cast<unsigned>(tag) & 0x7FFFFFFFu);
    std::string text = buffer;
    // Tag 10 prints as "a" and becomes "0a"; without the zero, the digit scans in funcdisplayname
    // would take the letter for part of the operator.
    if (!text.empty() && std::isalpha(static_cast<unsigned char>(text[0]))) text.insert(0, "0");
    return text;
}

// Display names are at most 63 characters.
char* copyOut(char* dest, const std::string& text) {
    std::size_t len = text.size() > 63 ? 63 : text.size();
    std::memcpy(dest, text.data(), len);
    dest[len] = '\0';
    return dest;
}

}  // namespace

const char* tag_name(cell tag) {
    for (const constval_t* entry = tagname_tab.next; entry != nullptr; entry = entry->next)
        if ((static_cast<ucell>(entry->value) & ~ucell{TAG_EXPORTED}) == static_cast<ucell>(tag)) return entry->name;
    // The first pass strips TAG_EXPORTED from the entries, so it cannot match a tag passed in with
    // that flag set; this pass does.
    for (const constval_t* entry = tagname_tab.next; entry != nullptr; entry = entry->next)
        if (static_cast<ucell>(entry->value) == (static_cast<ucell>(tag) | TAG_EXPORTED)) return entry->name;
    return "";
}

char* operator_symname(char* symname, const char* opername, int tag1, int tag2, int numtags, int resulttag) {
    std::string name;
    // Assignment puts the result tag first: result 0 and operand 31 give "0=1f".
    if (std::strcmp(opername, "=") == 0) name = tagText(resulttag) + "=" + tagText(tag1);
    else if (numtags == 1 || std::strcmp(opername, "~") == 0) name = std::string(opername) + tagText(tag1);
    else name = tagText(tag1) + opername + tagText(tag2);
    copyname(symname, sNAMEMAX + 1, name.c_str());
    return symname;
}

// `dest` holds at least 64 characters.
char* funcdisplayname(char* dest, const char* funcname) {
    if (funcname[0] == '\0' || alpha(static_cast<unsigned char>(funcname[0]))) {
        std::strcpy(dest, funcname);
        return dest;
    }
    const char* p = funcname;
    // The zero fill and the limit of seven characters keep op terminated.
    char op[8] = {};
    std::string out;
    if (*p == '-') {
        cell tag = std::strtoll(p + 1, nullptr, 16);
        return copyOut(dest, std::string("operator-(") + tag_name(tag) + ":)");
    }
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
        // operator first: a unary operator
        int i = 0;
        while (*p != '\0' && !std::isdigit(static_cast<unsigned char>(*p)) && i < 7) op[i++] = *p++;
        cell tag = std::strtoll(p, nullptr, 16);
        return copyOut(dest, std::string("operator") + op + "(" + tag_name(tag) + ":)");
    }
    char* end = nullptr;
    cell tag1 = std::strtoll(p, &end, 16);
    p = end;
    int i = 0;
    while (*p != '\0' && !std::isdigit(static_cast<unsigned char>(*p)) && i < 7) op[i++] = *p++;
    cell tag2 = std::strtoll(p, nullptr, 16);
    // Here tag1 is the result type, so it goes before the keyword instead of into the parameter
    // list.
    if (std::strcmp(op, "=") == 0)
        return copyOut(dest, std::string(tag_name(tag1)) + ":operator" + op + "(" + tag_name(tag2) + ":)");
    return copyOut(dest, std::string("operator") + op + "(" + tag_name(tag1) + ":," + tag_name(tag2) + ":)");
}
