// Reading a local-constant catalogue (localConst.json) and applying it to a loaded schema.
#include <algorithm>
#include <set>

#include "stvcc/io/BoundedJson.h"
#include "stvcc/io/RegularFile.h"
#include "stvcc/schema/JsonFields.h"
#include "stvcc/schema/SchemaLoader.h"

namespace stvcc::adapters {

using json_fields::getString;
using json_fields::member;

namespace {

// Reads a catalogue of local constants from a file or a string and merges it into a schema that is
// already loaded. The text is parsed into a document, then one routine stores the constants and
// afterwards resolves the container skips against them, so the skips may name constants from the
// same catalogue. The public loaders differ in mode: the lenient ones pass over faulty parts and
// return warnings, while the checked one stops at the first fault and returns its message.
// Constants are stored one by one, so those handled before a strict failure are already in the
// schema.
constexpr std::int64_t kMaxLocalConstId = 65535;  // device ids are unsigned 16-bit

using ApplyResult = Result<std::uint64_t, std::string>;

// Returns an empty string on success and the failure message otherwise; `out` is assigned only on
// success. Malformed text gets the "invalid JSON: " prefix, while other read failures pass on
// their own message.
std::string parseLocalConstFile(const std::string& path, json::Document& out) {
    // A FIFO or a device where the catalogue is looked for is refused, not waited on.
    std::string text;
    if (io::readRegularFile(path, text) != io::FileReadFailure::None) {
        return "cannot read file";
    }
    io::DocumentRead read = io::readBoundedDocument(std::move(text));
    if (!read.ok()) {
        return read.outcome == io::JsonRead::Outcome::Malformed ? "invalid JSON: " + read.problem : read.problem;
    }
    out = std::move(read.document);
    return "";
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// An integer id within 0..65535 (numbers typed as the JSON library types them: an integer is
// written without fraction or exponent and fits 64 bits).
bool isInteger(const json::Value& id) { return id.isNumber() && id.number().isInteger(); }

// Expects a number that isInteger has accepted. The unsigned branch compares in 64 bits, so a huge
// id cannot wrap into range; the signed branch must also refuse negatives. 65535 passes, 65536 and
// -1 do not.
bool idInRange(const json::Number& id) {
    if (id.type == json::Number::Type::Unsigned) {
        return id.unsignedValue <= static_cast<std::uint64_t>(kMaxLocalConstId);
    }
    return id.signedValue >= 0 && id.signedValue <= kMaxLocalConstId;
}

std::string integerText(const json::Number& id) {
    return id.type == json::Number::Type::Unsigned ? std::to_string(id.unsignedValue) : std::to_string(id.signedValue);
}

// Strict mode stops at the first fault and returns its message; lenient mode drops what is faulty.
// Lenient mode reports the entries it skips for an out-of-range id in `warnings`.
ApplyResult applyLocalConstJson(const json::Value& document, schema::Schema& schema, bool strict,
                                std::vector<Diagnostic>* warnings) {
    const std::optional<json::Value> catalogue = member(document, "localConst");
    if (!catalogue || !catalogue->isObject()) {
        return std::string("missing \"localConst\" object");
    }

    // Names in byte order, the last of each name, as the JSON library's objects held them.
    const std::vector<json::Member> entries = catalogue->sortedMembers();
    // Names that an alias may not use. All catalogue names go in before any alias is read, so an
    // alias cannot claim the name of a constant that comes later in the order.
    std::set<std::string> taken;
    for (const json::Member& entry : entries) {
        taken.emplace(entry.key);
    }
    for (const auto& [name, constant] : schema.localConsts) {
        taken.insert(name);
        // Aliases of a constant that this catalogue redefines are left free, since its new
        // definition replaces them. If the schema has A with alias X, a catalogue that redefines A
        // may give X again; one that leaves A out may not use X elsewhere.
        if (!catalogue->find(name)) {
            taken.insert(constant.aliases.begin(), constant.aliases.end());
        }
    }

    std::uint64_t applied = 0;
    for (const auto& [key, entry] : entries) {
        const std::string name(key);
        const std::string prefix = "constant " + quoted(name) + ": ";
        const std::optional<json::Value> id = member(entry, "id");
        if (!id) {
            if (strict) {
                return prefix + "missing \"id\"";
            }
            continue;
        }
        // Range comes before type here because the two faults differ in lenient mode: 70000 skips
        // the entry with a warning, whereas a non-integer id such as "5" passes on and leaves the
        // default id 0.
        if (isInteger(*id) && !idInRange(id->number())) {
            if (strict) {
                return prefix + "\"id\" " + integerText(id->number()) + " is out of range 0.." +
                       std::to_string(kMaxLocalConstId);
            }
            if (warnings != nullptr) {
                warnings->emplace_back(Severity::Warning, 207,
                                       prefix + "\"id\" " + integerText(id->number()) + " is out of range 0.." +
                                           std::to_string(kMaxLocalConstId) + "; entry skipped",
                                       DiagnosticCategory::Schema);
            }
            continue;
        }
        if (strict && !isInteger(*id)) {
            return prefix + "\"id\" is not an integer";
        }

        schema::LocalConstDef constant;
        if (isInteger(*id)) {
            const json::Number number = id->number();
            // The id is within 0..65535 by now, so narrowing it loses nothing.
            constant.id = static_cast<std::int32_t>(number.type == json::Number::Type::Unsigned
                                                        ? number.unsignedValue
                                                        : static_cast<std::uint64_t>(number.signedValue));
        }
        constant.type = getString(entry, "type", "int");
        constant.description = getString(entry, "description", "");
        if (const std::optional<json::Value> aliases = member(entry, "aliases")) {
            if (!aliases->isArray()) {
                if (strict) {
                    return prefix + "aliases must be an array";
                }
            } else {
                for (const json::Value alias : aliases->elements()) {
                    if (!alias.isString() || alias.string().empty()) {
                        if (strict) {
                            return prefix + "alias must be a nonempty string";
                        }
                        continue;
                    }
                    const std::string text(alias.string());
                    // The insert both tests and reserves the alias, which also refuses a repeat
                    // within one entry. Entries come in name order, so when two share an alias in
                    // lenient mode the name that sorts first keeps it.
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
        // Replaces any earlier definition of that name as a whole, while constants the catalogue
        // does not mention stay.
        schema.localConsts[name] = std::move(constant);
        ++applied;
    }

    // Skips are replaced rather than merged: a catalogue without "containerIndex" leaves the list
    // empty.
    schema.containerSkips.clear();
    if (const std::optional<json::Value> index = member(document, "containerIndex"); index && index->isObject()) {
        const std::optional<json::Value> skips = member(*index, "skips");
        if (skips && skips->isArray()) {
            for (const json::Value skip : skips->elements()) {
                if (!skip.isString()) {
                    if (strict) {
                        return std::string("containerIndex.skips: entry is not a string");
                    }
                    continue;
                }
                const std::string name(skip.string());
                // Matches constant names only, so an alias listed here counts as unknown.
                auto found = schema.localConsts.find(name);
                if (found == schema.localConsts.end()) {
                    if (strict) {
                        return "containerIndex.skips: unknown constant " + quoted(name);
                    }
                    continue;
                }
                schema.containerSkips.push_back(found->second.id);
            }
        }
        // Schema keeps this list ascending, but the catalogue may name constants in any order: ids
        // 7 then 3 become 3, 7. A name listed twice leaves its id in twice.
        std::sort(schema.containerSkips.begin(), schema.containerSkips.end());
    }
    return ApplyResult::ok(applied);
}

}  // namespace

std::vector<Diagnostic> SchemaLoader::loadLocalConsts(const std::string& path, schema::Schema& schema) const {
    std::vector<Diagnostic> warnings;
    json::Document document;
    // A file that cannot be read or parsed leaves the schema untouched and gives an empty list,
    // just as a load without warnings does. Callers that need the reason use
    // loadLocalConstsChecked.
    if (parseLocalConstFile(path, document).empty()) {
        applyLocalConstJson(document.root(), schema, /*strict=*/false, &warnings);
    }
    return warnings;
}

Result<std::uint64_t, std::string> SchemaLoader::loadLocalConstsChecked(const std::string& path,
                                                                        schema::Schema& schema) const {
    json::Document document;
    std::string failure = parseLocalConstFile(path, document);
    if (!failure.empty()) {
        return failure;
    }
    // No warning list is needed, because strict mode returns at an out-of-range id before it would
    // add one.
    return applyLocalConstJson(document.root(), schema, /*strict=*/true, nullptr);
}

std::vector<Diagnostic> SchemaLoader::loadLocalConstsFromString(const std::string& text, schema::Schema& schema) const {
    std::vector<Diagnostic> warnings;
    const io::DocumentRead read = io::readBoundedDocument(text);
    if (read.ok()) {
        applyLocalConstJson(read.document.root(), schema, /*strict=*/false, &warnings);
    }
    return warnings;
}

}  // namespace stvcc::adapters
