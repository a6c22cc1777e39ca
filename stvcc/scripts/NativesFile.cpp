#include "stvcc/scripts/NativesFile.h"

#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "stvcc/io/RegularFile.h"

namespace stvcc::adapters {

namespace {

using Json = nlohmann::json;

// A number that no 32-bit integer holds; reported like the JSON library's own type errors.
struct OutOfRange : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Integers as they are, fractions cut toward zero, true and false as 1 and 0. A number outside the
// 32-bit range is refused rather than wrapped or cut into a different number.
std::int32_t readInt32(const Json& value) {
    constexpr double low = static_cast<double>(std::numeric_limits<std::int32_t>::min()) - 1.0;
    constexpr double high = static_cast<double>(std::numeric_limits<std::int32_t>::max()) + 1.0;
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!(number > low && number < high)) {
            throw OutOfRange("number out of the 32-bit range: " + value.dump());
        }
        return static_cast<std::int32_t>(number);
    }
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::numeric_limits<std::int32_t>::max()) {
        throw OutOfRange("number out of the 32-bit range: " + value.dump());
    }
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        const std::int64_t number = value.get<std::int64_t>();
        if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
            throw OutOfRange("number out of the 32-bit range: " + value.dump());
        }
    }
    return value.get<std::int32_t>();
}

void readSections(const Json& root, NativesDescription& into) {
    const std::string syntax = root.value("variable_substitution", std::string("accessors"));
    if (syntax == "accessors") {
        into.syntax = PawnVariableSyntax::Accessors;
    } else if (syntax == "brask-pre2022") {
        into.syntax = PawnVariableSyntax::Historical;
    } else {
        throw std::invalid_argument("unknown variable_substitution: " + syntax);
    }
    if (root.contains("types")) {
        for (const Json& entry : root.at("types")) {
            into.types.push_back(TypeDef{entry.at("name").get<std::string>(), entry.at("def").get<std::string>()});
        }
    }
    if (root.contains("enums")) {
        for (const Json& entry : root.at("enums")) {
            EnumDef def;
            def.name = entry.at("name").get<std::string>();
            const Json& values = entry.at("values");
            for (auto member = values.begin(); member != values.end(); ++member) {
                def.values[member.key()] = readInt32(member.value());
            }
            into.enums.push_back(std::move(def));
        }
    }
    if (root.contains("defines")) {
        for (const Json& entry : root.at("defines")) {
            into.defines.push_back(
                DefineDef{entry.at("name").get<std::string>(), entry.value("value", std::string())});
        }
    }
    if (root.contains("natives")) {
        for (const Json& entry : root.at("natives")) {
            NativeDef def;
            def.id = readInt32(entry.at("id"));
            def.name = entry.at("name").get<std::string>();
            for (const Json& param : entry.at("params")) {
                def.params.push_back(param.get<std::string>());
            }
            into.natives.push_back(std::move(def));
        }
    }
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
    Json root;
    try {
        root = Json::parse(text, nullptr, true, false);
    } catch (const Json::parse_error& parseError) {
        return R::fail(std::string("invalid JSON: ") + parseError.what());
    }
    try {
        readSections(root, into);
    } catch (const std::invalid_argument& unknownSyntax) {
        clearLists(into);
        return R::fail(unknownSyntax.what());
    } catch (const Json::exception& malformed) {
        clearLists(into);
        return R::fail(std::string("malformed entry: ") + malformed.what());
    } catch (const OutOfRange& malformed) {
        clearLists(into);
        return R::fail(std::string("malformed entry: ") + malformed.what());
    }
    return R::ok(into.natives.size());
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
        text += "native " + def.name + "(";
        for (std::size_t i = 0; i < def.params.size(); ++i) {
            text += (i == 0 ? "" : ", ") + def.params[i];
        }
        text += ") = " + std::to_string(def.id) + ";\n";
    }
    return text;
}

}  // namespace stvcc::adapters
