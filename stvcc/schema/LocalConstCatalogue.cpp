// Reading a local-constant catalogue (localConst.json) and applying it to a loaded schema.
#include <algorithm>
#include <set>

#include "stvcc/io/BoundedJson.h"
#include "stvcc/io/RegularFile.h"
#include "stvcc/schema/JsonFields.h"
#include "stvcc/schema/SchemaLoader.h"

namespace stvcc::adapters {

using namespace json_fields;

namespace {

constexpr std::int64_t kMaxLocalConstId = 65535;  // device ids are unsigned 16-bit

using ApplyResult = Result<std::uint64_t, std::string>;

std::string parseLocalConstFile(const std::string& path, Json& out) {
    // A FIFO or a device where the catalogue is looked for is refused, not waited on.
    std::string text;
    if (io::readRegularFile(path, text) != io::FileReadFailure::None) {
        return "cannot read file";
    }
    io::JsonRead read = io::readBoundedJson(text);
    if (!read.ok()) {
        return read.outcome == io::JsonRead::Outcome::Malformed ? "invalid JSON: " + read.problem : read.problem;
    }
    out = std::move(read.value);
    return "";
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

bool idInRange(const Json& id) {
    if (id.is_number_unsigned()) {
        return id.get<std::uint64_t>() <= static_cast<std::uint64_t>(kMaxLocalConstId);
    }
    const std::int64_t value = id.get<std::int64_t>();
    return value >= 0 && value <= kMaxLocalConstId;
}

// Strict mode stops at the first fault and returns its message; lenient mode drops what is faulty.
// Lenient mode reports the entries it skips for an out-of-range id in `warnings`.
ApplyResult applyLocalConstJson(const Json& document, schema::Schema& schema, bool strict,
                                std::vector<Diagnostic>* warnings) {
    const Json* catalogue = member(document, "localConst");
    if (catalogue == nullptr || !catalogue->is_object()) {
        return std::string("missing \"localConst\" object");
    }

    std::set<std::string> taken;
    for (const auto& [name, entry] : catalogue->items()) {
        taken.insert(name);
    }
    for (const auto& [name, constant] : schema.localConsts) {
        taken.insert(name);
        if (catalogue->find(name) == catalogue->end()) {
            taken.insert(constant.aliases.begin(), constant.aliases.end());
        }
    }

    std::uint64_t applied = 0;
    for (const auto& [name, entry] : catalogue->items()) {
        const std::string prefix = "constant " + quoted(name) + ": ";
        const Json* id = member(entry, "id");
        if (id == nullptr) {
            if (strict) {
                return prefix + "missing \"id\"";
            }
            continue;
        }
        if (id->is_number_integer() && !idInRange(*id)) {
            if (strict) {
                return prefix + "\"id\" " + id->dump() + " is out of range 0.." + std::to_string(kMaxLocalConstId);
            }
            if (warnings != nullptr) {
                warnings->emplace_back(Severity::Warning, 207,
                                       prefix + "\"id\" " + id->dump() + " is out of range 0.." +
                                           std::to_string(kMaxLocalConstId) + "; entry skipped",
                                       DiagnosticCategory::Schema);
            }
            continue;
        }
        if (strict && !id->is_number_integer()) {
            return prefix + "\"id\" is not an integer";
        }

        schema::LocalConstDef constant;
        constant.id = id->is_number_integer() ? id->get<std::int32_t>() : 0;
        constant.type = getString(entry, "type", "int");
        constant.description = getString(entry, "description", "");
        if (const Json* aliases = member(entry, "aliases")) {
            if (!aliases->is_array()) {
                if (strict) {
                    return prefix + "aliases must be an array";
                }
            } else {
                for (const Json& alias : *aliases) {
                    if (!alias.is_string() || alias.get_ref<const std::string&>().empty()) {
                        if (strict) {
                            return prefix + "alias must be a nonempty string";
                        }
                        continue;
                    }
                    const std::string& text = alias.get_ref<const std::string&>();
                    if (!taken.insert(text).second) {
                        if (strict) {
                            return prefix + "duplicate alias " + quoted(text);
                        }
                        continue;
                    }
                    constant.aliases.push_back(text);
                }
            }
        }
        schema.localConsts[name] = std::move(constant);
        ++applied;
    }

    schema.containerSkips.clear();
    if (const Json* index = member(document, "containerIndex"); index != nullptr && index->is_object()) {
        const Json* skips = member(*index, "skips");
        if (skips != nullptr && skips->is_array()) {
            for (const Json& skip : *skips) {
                if (!skip.is_string()) {
                    if (strict) {
                        return std::string("containerIndex.skips: entry is not a string");
                    }
                    continue;
                }
                auto found = schema.localConsts.find(skip.get<std::string>());
                if (found == schema.localConsts.end()) {
                    if (strict) {
                        return "containerIndex.skips: unknown constant " + quoted(skip.get<std::string>());
                    }
                    continue;
                }
                schema.containerSkips.push_back(found->second.id);
            }
        }
        std::sort(schema.containerSkips.begin(), schema.containerSkips.end());
    }
    return ApplyResult::ok(applied);
}

}  // namespace

std::vector<Diagnostic> SchemaLoader::loadLocalConsts(const std::string& path, schema::Schema& schema) const {
    std::vector<Diagnostic> warnings;
    Json document;
    const io::JsonRelease release(document);
    if (parseLocalConstFile(path, document).empty()) {
        applyLocalConstJson(document, schema, /*strict=*/false, &warnings);
    }
    return warnings;
}

Result<std::uint64_t, std::string> SchemaLoader::loadLocalConstsChecked(const std::string& path,
                                                                        schema::Schema& schema) const {
    Json document;
    const io::JsonRelease release(document);
    std::string failure = parseLocalConstFile(path, document);
    if (!failure.empty()) {
        return failure;
    }
    return applyLocalConstJson(document, schema, /*strict=*/true, nullptr);
}

std::vector<Diagnostic> SchemaLoader::loadLocalConstsFromString(const std::string& text, schema::Schema& schema) const {
    std::vector<Diagnostic> warnings;
    io::JsonRead read = io::readBoundedJson(text);
    const io::JsonRelease release(read.value);
    if (read.ok()) {
        applyLocalConstJson(read.value, schema, /*strict=*/false, &warnings);
    }
    return warnings;
}

}  // namespace stvcc::adapters
