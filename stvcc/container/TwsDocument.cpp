// Readers of container document members, and the error that names a malformed one.
#include "stvcc/container/TwsDocument.h"

#include <cmath>

namespace stvcc::adapters {

namespace {

std::string quoted(const char* key) {
    return std::string("\"") + key + "\"";
}

// The member `key` of an object, or null when it is missing.
const nlohmann::json* findMember(const nlohmann::json& object, const char* key) {
    // The library's find simply reports "not found" on a value that is no object, so without this
    // check a number in an object's place would pass for an object that lacks the member.
    if (!object.is_object()) {
        throw TwsDocumentError(quoted(key) + " is looked up in " + twsKindName(object) + ", not in an object");
    }
    const auto found = object.find(key);
    // The pointer leads into `object` and lives no longer than it does. A member that is present
    // but null gives a pointer to a JSON null, not nullptr, so callers treat it as a wrong kind
    // and not as missing.
    return found == object.end() ? nullptr : &*found;
}

}  // namespace

std::string twsKindName(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return "a boolean";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float:
            return "a number";
        case nlohmann::json::value_t::string:
            return "a string";
        case nlohmann::json::value_t::array:
            return "a list";
        case nlohmann::json::value_t::object:
            return "an object";
        default:
            return "binary data";
    }
}

std::size_t twsListSize(const nlohmann::json& list) {
    if (list.is_null()) {
        return 0;
    }
    // An object counts its members, so an empty object passes as an empty list, while one with
    // members is refused by twsListEntry.
    if (list.is_array() || list.is_object()) {
        return list.size();
    }
    // A lone value counts as one entry so that a caller's loop runs once and reaches the error:
    // "vars" holding 5 ends in "must be a list, not a number" instead of being passed over.
    return 1;
}

std::string twsEntryName(const char* listName, std::size_t index) {
    if (std::string(listName) == "diagramObjects") {
        return "diagram object " + std::to_string(index);
    }
    return quoted(listName) + " entry " + std::to_string(index);
}

const nlohmann::json& twsListEntry(const nlohmann::json& list, std::size_t index, const char* listName) {
    if (!list.is_array()) {
        throw TwsDocumentError(quoted(listName) + " must be a list, not " + twsKindName(list));
    }
    // An index past the end raises the library's own exception, not a TwsDocumentError; callers
    // keep it below twsListSize.
    const nlohmann::json& entry = list.at(index);
    if (!entry.is_object()) {
        throw TwsDocumentError(twsEntryName(listName, index) + " must be an object, not " + twsKindName(entry));
    }
    return entry;
}

std::string twsTextMember(const nlohmann::json& object, const char* key) {
    const nlohmann::json* member = findMember(object, key);
    if (member == nullptr) {
        return std::string();
    }
    if (!member->is_string()) {
        throw TwsDocumentError(quoted(key) + " must be a string, not " + twsKindName(*member));
    }
    return member->get<std::string>();
}

std::int64_t twsLineNumber(const nlohmann::json& number, const std::string& what) {
    // Tested first because is_number_integer also holds for unsigned values. The low 32 bits are
    // then read as signed: 4294967301 becomes 5 and 4294967295 becomes -1.
    if (number.is_number_unsigned()) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(number.get<std::uint64_t>()));
    }
    if (number.is_number_integer()) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(number.get<std::int64_t>()));
    }
    if (number.is_number_float()) {
        // Checked before the conversion, which is undefined out of range.
        const double value = std::trunc(number.get<double>());
        // The fraction is already gone, so 2147483647.9 passes as 2147483647 and 2147483648.0 is
        // refused. Floats are not wrapped as wide integers are.
        if (!std::isfinite(value) || value < -2147483648.0 || value > 2147483647.0) {
            throw TwsDocumentError(what + " " + number.dump() + " is beyond the integer range");
        }
        return static_cast<std::int64_t>(value);
    }
    if (number.is_boolean()) {
        return number.get<bool>() ? 1 : 0;
    }
    throw TwsDocumentError(what + " must be a number, not " + twsKindName(number));
}

std::int32_t twsIntMember(const nlohmann::json& object, const char* key, std::int32_t fallback) {
    const nlohmann::json* member = findMember(object, key);
    if (member == nullptr) {
        return fallback;
    }
    // The cast loses nothing, since each branch of twsLineNumber returns a value within the 32-bit
    // range.
    return static_cast<std::int32_t>(twsLineNumber(*member, quoted(key)));
}

const nlohmann::json& twsListMember(const nlohmann::json& document, const char* key) {
    // Static, so that the reference returned for a missing member outlives the call. A document
    // that is no object also gets this empty list, because contains is false for it.
    static const nlohmann::json none = nlohmann::json::array();
    return document.contains(key) ? document[key] : none;
}

std::vector<std::int64_t> twsInputLines(const nlohmann::json& object) {
    std::vector<std::int64_t> lines;
    const auto found = object.find("inputLinesArray");
    if (found == object.end() || found->is_null()) {
        return lines;
    }
    // For an object the loop visits the member values and ignores the keys.
    if (found->is_array() || found->is_object()) {
        for (const nlohmann::json& line : *found) {
            lines.push_back(twsLineNumber(line, "an entry of \"inputLinesArray\""));
        }
    } else {
        lines.push_back(twsLineNumber(*found, "\"inputLinesArray\""));
    }
    return lines;
}

// Unlike twsLineNumber, this never wraps: a number outside the signed 64-bit range leaves its
// branch without returning and reaches the throw at the end.
std::int64_t twsLayoutVersion(const nlohmann::json& document) {
    if (!document.is_object()) {
        return 3;
    }
    const nlohmann::json* version = findMember(document, "version");
    if (version == nullptr) {
        return 3;
    }
    if (version->is_number_unsigned()) {
        if (version->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
            return static_cast<std::int64_t>(version->get<std::uint64_t>());
        }
    } else if (version->is_number_integer()) {
        return version->get<std::int64_t>();
    } else if (version->is_number_float()) {
        // Converting a double outside the integer range is undefined, so the range comes first.
        const double whole = std::trunc(version->get<double>());
        // The upper bound is exclusive because the largest 64-bit integer has no exact double: it
        // rounds up to 9223372036854775808.0, which would overflow the cast. The lower bound is
        // exact and may be included.
        if (std::isfinite(whole) && whole >= -9223372036854775808.0 && whole < 9223372036854775808.0) {
            return static_cast<std::int64_t>(whole);
        }
    } else {
        throw TwsDocumentError("\"version\" must be a number, not " + twsKindName(*version));
    }
    throw TwsDocumentError("\"version\" " + version->dump() + " is beyond the integer range");
}

}  // namespace stvcc::adapters
