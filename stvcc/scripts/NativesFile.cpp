// Reading pawn_natives.json and writing tessar.inc from it, with the standard include's marks.
#include "stvcc/scripts/NativesFile.h"

#include <cctype>
#include <limits>
#include <optional>
#include <stdexcept>

#include "stvcc/io/BoundedJson.h"
#include "stvcc/io/RegularFile.h"
#include "stvcc/json/JsonWriter.h"

namespace stvcc::adapters {

namespace {

using json::Value;

// A value the description cannot use; its text names the entry and what is wrong with it.
struct Malformed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The default branch takes in every number kind, so integers and fractions share one wording. The
// words are made to end a sentence such as "must be text, not a list".
std::string kindName(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Null: return "null";
        case Value::Kind::Boolean: return "true or false";
        case Value::Kind::String: return "text";
        case Value::Kind::Array: return "a list";
        case Value::Kind::Object: return "an object";
        default: return "a number";
    }
}

// Builds the place named in an error: "natives[2]" and the key id give natives[2]: "id", while an
// empty `where`, used for members of the root object, gives the quoted key alone.
std::string memberName(const std::string& where, const char* key) {
    return (where.empty() ? "" : where + ": ") + "\"" + key + "\"";
}

// Only an absent member throws here; a present null is handed back. The caller decides what null
// means: `text` and `readInt32` refuse it, while the "values" of an enum and the "params" of a
// native accept it as nothing.
Value required(const Value& entry, const std::string& where, const char* key) {
    const std::optional<Value> found = entry.find(key);
    if (!found) {
        throw Malformed(memberName(where, key) + " is missing");
    }
    return *found;
}

std::string text(const Value& value, const std::string& what) {
    if (!value.isString()) {
        throw Malformed(what + " must be text, not " + kindName(value));
    }
    return std::string(value.string());
}

// Integers as they are, fractions cut toward zero, true and false as 1 and 0. A number outside the
// 32-bit range is refused rather than wrapped or cut into a different number.
std::int32_t readInt32(const Value& value, const std::string& what) {
    // The bounds lie one outside the 32-bit range and are compared exclusively, so that a fraction
    // is judged by its cut value: 2147483647.9 passes and becomes 2147483647, while 2147483648.0
    // is refused. A double holds both bounds exactly, and a NaN fails both comparisons and is
    // refused too.
    constexpr double low = static_cast<double>(std::numeric_limits<std::int32_t>::min()) - 1.0;
    constexpr double high = static_cast<double>(std::numeric_limits<std::int32_t>::max()) + 1.0;
    if (value.isBoolean()) {
        return value.boolean() ? 1 : 0;
    }
    if (!value.isNumber()) {
        throw Malformed(what + " must be a number, not " + kindName(value));
    }
    using Limits = std::numeric_limits<std::int32_t>;
    const json::Number number = value.number();
    bool inRange = true;
    switch (number.type) {
        case json::Number::Type::Float: inRange = number.floatValue > low && number.floatValue < high; break;
        case json::Number::Type::Unsigned:
            // An unsigned number cannot be too low, so only the upper limit is tested; the cast
            // keeps the comparison unsigned on both sides.
            inRange = number.unsignedValue <= static_cast<std::uint64_t>(Limits::max());
            break;
        case json::Number::Type::Signed:
            inRange = number.signedValue >= Limits::min() && number.signedValue <= Limits::max();
            break;
    }
    if (!inRange) {
        // The number as the file's reader writes it back (1e30 as 1e+30).
        json::JsonWriter written;
        written.value(value);
        throw Malformed(what + " " + written.take() + " is out of the 32-bit range");
    }
    // The conversions must stay behind the range check: turning a double into an integer type that
    // cannot hold its cut value is undefined in C++.
    switch (number.type) {
        case json::Number::Type::Float: return static_cast<std::int32_t>(number.floatValue);
        case json::Number::Type::Unsigned: return static_cast<std::int32_t>(number.unsignedValue);
        case json::Number::Type::Signed: return static_cast<std::int32_t>(number.signedValue);
    }
    return 0;
}

// Calls `read` with every entry of a section and its name ("natives[2]", "natives.b"): a list is
// read in order, an object member by member in key order (the last of a repeated name), null
// holds nothing. Every entry must be an object.
template <typename Read>
void forEachEntry(const Value& root, const char* section, const Read& read) {
    // A missing section is treated like a null one, so each section is optional: a file holding
    // just {} loads and adds nothing.
    const std::optional<Value> found = root.find(section);
    if (!found || found->isNull()) {
        return;
    }
    // Both section forms go through this one check, so `read` can rely on getting an object and
    // looks up members without testing the kind again.
    const auto readEntry = [&read](const Value& entry, const std::string& where) {
        if (!entry.isObject()) {
            throw Malformed(where + " must be an object, not " + kindName(entry));
        }
        read(entry, where);
    };
    if (found->isArray()) {
        std::size_t index = 0;
        for (const Value entry : found->elements()) {
            // The index counts from 0 and becomes part of the name before the entry is checked, so
            // an error in the third native says "natives[2]".
            readEntry(entry, std::string(section) + "[" + std::to_string(index++) + "]");
        }
    } else if (found->isObject()) {
        for (const json::Member& entry : found->sortedMembers()) {
            readEntry(entry.value, std::string(section) + "." + std::string(entry.key));
        }
    } else {
        throw Malformed(memberName("", section) + " must be a list, not " + kindName(*found));
    }
}

// Fills `into` as it goes and does not roll back when it throws; `loadNativesFile` clears the
// lists then. The syntax is set before the sections are read and keeps that value if a later
// section fails.
void readSections(const Value& root, NativesDescription& into) {
    if (!root.isObject()) {
        throw Malformed("the file holds " + kindName(root) + ", not an object");
    }
    const std::optional<Value> syntaxMember = root.find("variable_substitution");
    // Only a missing member falls back to "accessors". A present null goes through `text` and is
    // refused as malformed.
    const std::string syntax = !syntaxMember ? "accessors" : text(*syntaxMember, memberName("", "variable_substitution"));
    if (syntax == "accessors") {
        into.syntax = PawnVariableSyntax::Accessors;
    } else if (syntax == "brask-pre2022") {
        into.syntax = PawnVariableSyntax::Historical;
    } else {
        // A different exception type from `Malformed`, so that `loadNativesFile` can report this
        // text without the "malformed entry: " prefix.
        throw std::invalid_argument("unknown variable_substitution: " + syntax);
    }
    forEachEntry(root, "types", [&](const Value& entry, const std::string& where) {
        // Braced initializers are evaluated left to right, so when both members are missing the
        // error names "name".
        into.types.push_back(TypeDef{text(required(entry, where, "name"), memberName(where, "name")),
                                     text(required(entry, where, "def"), memberName(where, "def"))});
    });
    forEachEntry(root, "enums", [&](const Value& entry, const std::string& where) {
        EnumDef def;
        def.name = text(required(entry, where, "name"), memberName(where, "name"));
        const Value values = required(entry, where, "values");
        // Nothing to read counts as no values, whatever holds it.
        const bool nothing = values.isNull() || (values.isContainer() && values.size() == 0);
        // Null, {} and [] all give an enum without values; a list with entries or a plain text is
        // refused.
        if (!values.isObject() && !nothing) {
            throw Malformed(memberName(where, "values") + " must be an object, not " + kindName(values));
        }
        if (values.isObject()) {
            for (const json::Member& value : values.sortedMembers()) {
                const std::string name(value.key);
                // The map orders the constants by name, and `generateIncludeText` writes them in
                // that order, not by number or by their place in the file.
                def.values[name] = readInt32(value.value, memberName(where, "values") + "." + name);
            }
        }
        into.enums.push_back(std::move(def));
    });
    forEachEntry(root, "defines", [&](const Value& entry, const std::string& where) {
        // The value is optional: without it the define gets an empty text and is later written as
        // a bare macro. A value that is present must be text, so null is refused here.
        const std::optional<Value> value = entry.find("value");
        into.defines.push_back(DefineDef{text(required(entry, where, "name"), memberName(where, "name")),
                                         !value ? "" : text(*value, memberName(where, "value"))});
    });
    forEachEntry(root, "natives", [&](const Value& entry, const std::string& where) {
        NativeDef def;
        def.id = readInt32(required(entry, where, "id"), memberName(where, "id"));
        def.name = text(required(entry, where, "name"), memberName(where, "name"));
        const Value params = required(entry, where, "params");
        // Null stands for a native without parameters, but the key itself must be there, since
        // `required` has already refused its absence.
        if (!params.isArray() && !params.isNull()) {
            throw Malformed(memberName(where, "params") + " must be a list, not " + kindName(params));
        }
        if (params.isArray()) {
            std::size_t i = 0;
            for (const Value param : params.elements()) {
                def.params.push_back(text(param, memberName(where, "params") + "[" + std::to_string(i++) + "]"));
            }
        }
        into.natives.push_back(std::move(def));
    });
}

// The cast matters: `isalnum` is undefined for a negative char, which a byte above 127 can be
// where char is signed.
bool identifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '@'; }

// A heading as the compiler reads it: blanks count only where they part two words.
std::string headingKey(const std::string& heading) {
    std::string key;
    // Remembers a blank without writing it. It is written only once the next visible character
    // shows that both neighbours belong to words: "Float: strfloat( const  string[] )" becomes
    // "Float:strfloat(const string[])". Leading and trailing blanks vanish the same way.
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

// "Float:strfloat" with the one parameter "const string[]" gives "Float:strfloat(const string[])";
// without parameters the brackets stay empty.
std::string heading(const NativeDef& def) {
    std::string text = def.name + "(";
    for (std::size_t i = 0; i < def.params.size(); ++i) {
        text += (i == 0 ? "" : ", ") + def.params[i];
    }
    return text + ")";
}

// The standard include's own declaration of the native, when it has one.
const StandardNative* standardNative(const NativeDef& def) {
    // The lookup drops the tag, so "Float:strfloat" is searched as "strfloat". A declaration with
    // another tag, or none, is therefore still found, and the comparison in `generateIncludeText`
    // then marks it as differing.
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

// Loading appends, so this also drops entries the description held before the failed load. The
// syntax is left alone.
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
    // Nesting is refused where it is met and the document may take only a small share of the
    // file beside it: a file of brackets or of empty objects costs no more than that.
    const io::DocumentRead read = io::readBoundedDocument(std::move(text));
    // Up to here `into` is untouched, so an unreadable or unparsable file leaves earlier contents
    // in place; only the failures caught below empty the lists.
    if (!read.ok()) {
        return R::fail(read.outcome == io::JsonRead::Outcome::Malformed ? "invalid JSON: " + read.problem
                                                                        : read.problem);
    }
    try {
        readSections(read.document.root(), into);
    } catch (const std::invalid_argument& unknownSyntax) {
        clearLists(into);
        return R::fail(unknownSyntax.what());
    } catch (const Malformed& malformed) {
        clearLists(into);
        return R::fail(std::string("malformed entry: ") + malformed.what());
    }
    // Counts everything in the list, including natives that were there before this call.
    return R::ok(into.natives.size());
}

Diagnostic nativesFileDiagnostic(const std::string& message) {
    return Diagnostic(Severity::Error, NATIVES_FILE_CODE, message, DiagnosticCategory::Pawn);
}

// For strfloat this gives "tessar_has_strfloat" and the next function "tessar_strfloat_differs".
// float.inc tests these exact names, so the two sides must change together.
std::string declaredMark(const StandardNative& native) { return std::string("tessar_has_") + native.name; }

std::string differingHeadingMark(const StandardNative& native) {
    return std::string("tessar_") + native.name + "_differs";
}

std::string generateIncludeText(const NativesDescription& description) {
    std::string text = "/* TessarWind include-file */\n\n";
    for (const EnumDef& def : description.enums) {
        // An enum "E" with A=1 and B=2 becomes "const E: {A=1, B=2}".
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
        // No blank is put between name and definition, so the definition must bring its own
        // separator: "T" and " x" give "#define T x", but "T" and "x" give "#define Tx".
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
        // Both headings pass through `headingKey`, so spacing alone does not make them differ.
        // "Float:strfloat(const string[])" gets the declared mark; the same heading without
        // "Float:" gets the differing one.
        if (const StandardNative* standard = standardNative(def)) {
            const bool alike = headingKey(heading(def)) == headingKey(standard->heading);
            text += "#define " + (alike ? declaredMark(*standard) : differingHeadingMark(*standard)) + "\n";
        }
    }
    return text;
}

}  // namespace stvcc::adapters
