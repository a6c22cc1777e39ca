// Reading pawn_natives.json and writing tessar.inc from it, with the standard include's marks.
#include "stvcc/scripts/NativesFile.h"

#include <cctype>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "stvcc/io/BoundedJson.h"
#include "stvcc/io/RegularFile.h"

namespace stvcc::adapters {

namespace {

using Json = nlohmann::json;

// A value the description cannot use; its text names the entry and what is wrong with it.
struct Malformed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string kindName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "true or false";
        case Json::value_t::string: return "text";
        case Json::value_t::array: return "a list";
        case Json::value_t::object: return "an object";
        default: return "a number";
    }
}

std::string memberName(const std::string& where, const char* key) {
    return (where.empty() ? "" : where + ": ") + "\"" + key + "\"";
}

const Json& required(const Json& entry, const std::string& where, const char* key) {
    const auto found = entry.find(key);
    if (found == entry.end()) {
        throw Malformed(memberName(where, key) + " is missing");
    }
    return *found;
}

std::string text(const Json& value, const std::string& what) {
    if (!value.is_string()) {
        throw Malformed(what + " must be text, not " + kindName(value));
    }
    return value.get<std::string>();
}

// Integers as they are, fractions cut toward zero, true and false as 1 and 0. A number outside the
// 32-bit range is refused rather than wrapped or cut into a different number.
std::int32_t readInt32(const Json& value, const std::string& what) {
    constexpr double low = static_cast<double>(std::numeric_limits<std::int32_t>::min()) - 1.0;
    constexpr double high = static_cast<double>(std::numeric_limits<std::int32_t>::max()) + 1.0;
    if (value.is_boolean()) {
        return value.get<bool>() ? 1 : 0;
    }
    if (!value.is_number()) {
        throw Malformed(what + " must be a number, not " + kindName(value));
    }
    using Limits = std::numeric_limits<std::int32_t>;
    bool inRange = true;
    if (value.is_number_float()) {
        inRange = value.get<double>() > low && value.get<double>() < high;
    } else if (value.is_number_unsigned()) {
        inRange = value.get<std::uint64_t>() <= static_cast<std::uint64_t>(Limits::max());
    } else {
        inRange = value.get<std::int64_t>() >= Limits::min() && value.get<std::int64_t>() <= Limits::max();
    }
    if (!inRange) {
        throw Malformed(what + " " + value.dump() + " is out of the 32-bit range");
    }
    return value.is_number_float() ? static_cast<std::int32_t>(value.get<double>()) : value.get<std::int32_t>();
}

// Calls `read` with every entry of a section and its name ("natives[2]", "natives.b"): a list is
// read in order, an object member by member in key order, null holds nothing. Every entry must be
// an object.
template <typename Read>
void forEachEntry(const Json& root, const char* section, const Read& read) {
    const auto found = root.find(section);
    if (found == root.end() || found->is_null()) {
        return;
    }
    if (!found->is_array() && !found->is_object()) {
        throw Malformed(memberName("", section) + " must be a list, not " + kindName(*found));
    }
    std::size_t index = 0;
    for (auto entry = found->begin(); entry != found->end(); ++entry, ++index) {
        const std::string where = std::string(section) +
                                  (found->is_array() ? "[" + std::to_string(index) + "]" : "." + entry.key());
        if (!entry->is_object()) {
            throw Malformed(where + " must be an object, not " + kindName(*entry));
        }
        read(*entry, where);
    }
}

void readSections(const Json& root, NativesDescription& into) {
    if (!root.is_object()) {
        throw Malformed("the file holds " + kindName(root) + ", not an object");
    }
    const auto syntaxMember = root.find("variable_substitution");
    const std::string syntax =
        syntaxMember == root.end() ? "accessors" : text(*syntaxMember, memberName("", "variable_substitution"));
    if (syntax == "accessors") {
        into.syntax = PawnVariableSyntax::Accessors;
    } else if (syntax == "brask-pre2022") {
        into.syntax = PawnVariableSyntax::Historical;
    } else {
        throw std::invalid_argument("unknown variable_substitution: " + syntax);
    }
    forEachEntry(root, "types", [&](const Json& entry, const std::string& where) {
        into.types.push_back(TypeDef{text(required(entry, where, "name"), memberName(where, "name")),
                                     text(required(entry, where, "def"), memberName(where, "def"))});
    });
    forEachEntry(root, "enums", [&](const Json& entry, const std::string& where) {
        EnumDef def;
        def.name = text(required(entry, where, "name"), memberName(where, "name"));
        const Json& values = required(entry, where, "values");
        // Nothing to read counts as no values, whatever holds it.
        if (!values.is_object() && !values.empty()) {
            throw Malformed(memberName(where, "values") + " must be an object, not " + kindName(values));
        }
        if (values.is_object()) {
            for (const auto& [name, value] : values.items()) {
                def.values[name] = readInt32(value, memberName(where, "values") + "." + name);
            }
        }
        into.enums.push_back(std::move(def));
    });
    forEachEntry(root, "defines", [&](const Json& entry, const std::string& where) {
        const auto value = entry.find("value");
        into.defines.push_back(DefineDef{text(required(entry, where, "name"), memberName(where, "name")),
                                         value == entry.end() ? "" : text(*value, memberName(where, "value"))});
    });
    forEachEntry(root, "natives", [&](const Json& entry, const std::string& where) {
        NativeDef def;
        def.id = readInt32(required(entry, where, "id"), memberName(where, "id"));
        def.name = text(required(entry, where, "name"), memberName(where, "name"));
        const Json& params = required(entry, where, "params");
        if (!params.is_array() && !params.is_null()) {
            throw Malformed(memberName(where, "params") + " must be a list, not " + kindName(params));
        }
        for (std::size_t i = 0; i < params.size() && params.is_array(); ++i) {
            def.params.push_back(text(params[i], memberName(where, "params") + "[" + std::to_string(i) + "]"));
        }
        into.natives.push_back(std::move(def));
    });
}

bool identifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '@'; }

// A heading as the compiler reads it: blanks count only where they part two words.
std::string headingKey(const std::string& heading) {
    std::string key;
    bool blank = false;
    for (const char c : heading) {
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            blank = true;
            continue;
        }
        if (blank && !key.empty() && identifierChar(key.back()) && identifierChar(c)) {
            key += ' ';
        }
        key += c;
        blank = false;
    }
    return key;
}

std::string heading(const NativeDef& def) {
    std::string text = def.name + "(";
    for (std::size_t i = 0; i < def.params.size(); ++i) {
        text += (i == 0 ? "" : ", ") + def.params[i];
    }
    return text + ")";
}

// The standard include's own declaration of the native, when it has one.
const StandardNative* standardNative(const NativeDef& def) {
    const std::string name = headingKey(def.name);
    const std::size_t tag = name.rfind(':');
    const std::string bare = tag == std::string::npos ? name : name.substr(tag + 1);
    for (const StandardNative& native : STANDARD_INCLUDE_NATIVES) {
        if (bare == native.name) {
            return &native;
        }
    }
    return nullptr;
}

void clearLists(NativesDescription& description) {
    description.natives.clear();
    description.types.clear();
    description.enums.clear();
    description.defines.clear();
}

}  // namespace

Result<std::size_t, std::string> loadNativesFile(const std::string& path, NativesDescription& into) {
    using R = Result<std::size_t, std::string>;
    // A FIFO found where the natives file is looked for is refused, not waited on.
    std::string text;
    if (const io::FileReadFailure failure = io::readRegularFile(path, text); failure != io::FileReadFailure::None) {
        return R::fail(failure == io::FileReadFailure::NotRegular ? "not a regular file" : "cannot read file");
    }
    // Nesting is refused where it is met and the document may take only a small multiple of the
    // file: a file of brackets or of empty objects costs no more than that.
    io::JsonRead read = io::readBoundedJson(text);
    const io::JsonRelease release(read.value);
    if (!read.ok()) {
        return R::fail(read.outcome == io::JsonRead::Outcome::Malformed ? "invalid JSON: " + read.problem
                                                                        : read.problem);
    }
    try {
        readSections(read.value, into);
    } catch (const std::invalid_argument& unknownSyntax) {
        clearLists(into);
        return R::fail(unknownSyntax.what());
    } catch (const Malformed& malformed) {
        clearLists(into);
        return R::fail(std::string("malformed entry: ") + malformed.what());
    } catch (const Json::exception&) {
        clearLists(into);
        return R::fail("malformed entry: a value of a kind the description cannot use");
    }
    return R::ok(into.natives.size());
}

Diagnostic nativesFileDiagnostic(const std::string& message) {
    return Diagnostic(Severity::Error, NATIVES_FILE_CODE, message, DiagnosticCategory::Pawn);
}

std::string declaredMark(const StandardNative& native) { return std::string("tessar_has_") + native.name; }

std::string differingHeadingMark(const StandardNative& native) {
    return std::string("tessar_") + native.name + "_differs";
}

std::string generateIncludeText(const NativesDescription& description) {
    std::string text = "/* TessarWind include-file */\n\n";
    for (const EnumDef& def : description.enums) {
        text += "const " + def.name + ": {";
        bool first = true;
        for (const auto& [name, value] : def.values) {
            text += (first ? "" : ", ") + name + "=" + std::to_string(value);
            first = false;
        }
        text += "}\n";
    }
    text += "\n";
    for (const TypeDef& def : description.types) {
        text += "#define " + def.name + def.def + "\n";
    }
    text += "\n";
    for (const DefineDef& def : description.defines) {
        text += "#define " + def.name + (def.value.empty() ? "" : " " + def.value) + "\n";
    }
    if (!description.defines.empty()) {
        text += "\n";
    }
    for (const NativeDef& def : description.natives) {
        text += "native " + heading(def) + " = " + std::to_string(def.id) + ";\n";
        if (const StandardNative* standard = standardNative(def)) {
            const bool alike = headingKey(heading(def)) == headingKey(standard->heading);
            text += "#define " + (alike ? declaredMark(*standard) : differingHeadingMark(*standard)) + "\n";
        }
    }
    return text;
}

}  // namespace stvcc::adapters
