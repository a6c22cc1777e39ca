// Readers of container document members, and the error that names a malformed one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace stvcc::adapters {

// Readers of container document members. A member of the wrong JSON kind, or a number beyond the
// range it is read into, raises a TwsDocumentError that says so in the document's own words; the
// reader reports it as a malformed document.

class TwsDocumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The kind of a JSON value as the messages name it: "null", "a number", "a list", ...
std::string twsKindName(const nlohmann::json& value);

// Entries of a list value: null holds none; a value that is no list counts its members, so that
// twsListEntry refuses it.
std::size_t twsListSize(const nlohmann::json& list);

// Entry `index` of the list held by the member `listName`; the list must be a list and the entry
// an object.
const nlohmann::json& twsListEntry(const nlohmann::json& list, std::size_t index, const char* listName);

// Runs `read` on one entry of a list and names that entry (`"vars" entry 3`, `diagram object 3`)
// in any document error it raises.
std::string twsEntryName(const char* listName, std::size_t index);
template <typename Read>
void twsReadEntry(const char* listName, std::size_t index, const Read& read) {
    try {
        read();
    } catch (const TwsDocumentError& error) {
        throw TwsDocumentError(twsEntryName(listName, index) + ": " + error.what());
    }
}

// A list member of the document, or an empty list when it is missing.
const nlohmann::json& twsListMember(const nlohmann::json& document, const char* key);

// A text member; empty when missing.
std::string twsTextMember(const nlohmann::json& object, const char* key);

// A number read as a 32-bit integer (wide integers keep their low bits, floats are cut toward zero
// and must then lie in the 32-bit range, booleans are 0 and 1); `fallback` when missing.
std::int32_t twsIntMember(const nlohmann::json& object, const char* key, std::int32_t fallback);
// The same for a line number that is no member; `what` names it in an error.
std::int64_t twsLineNumber(const nlohmann::json& number, const std::string& what);

// The input line numbers of a diagram object ("inputLinesArray": a list, an object's member values,
// one number, or nothing).
std::vector<std::int64_t> twsInputLines(const nlohmann::json& object);

// The document's "version": 3 when missing; a whole number of the signed 64-bit range (a float is
// cut toward zero).
std::int64_t twsLayoutVersion(const nlohmann::json& document);

}  // namespace stvcc::adapters
