// Loading block-schema JSON section by section, refusals and parse failures as diagnostics.
#include "stvcc/schema/SchemaLoader.h"

#include <map>
#include <new>
#include <stdexcept>
#include <utility>

#include "stvcc/embedded/DefaultSchema.h"
#include "stvcc/io/BoundedJson.h"
#include "stvcc/json/DocumentReader.h"
#include "stvcc/schema/JsonFields.h"

namespace stvcc::adapters {

using namespace json_fields;
using json::Value;

namespace {

// Turns block-schema JSON into a schema, or into a list of diagnostics. The load overloads and
// loadBuiltIn each obtain a document root and pass it to read, which goes through the sections in
// a fixed order, filling one result and one diagnostics list. A refused entry does not stop that
// walk, so one run can report faults from several sections. validateSchema then checks the stored
// entries against each other, and the schema is handed out only if the list is still empty.
Diagnostic schemaError(std::int32_t code, std::string message) {
    return Diagnostic(Severity::Error, code, std::move(message), DiagnosticCategory::Schema);
}

// A reader that meets a value of a kind it cannot use (an entry that is no object, a flag that is
// text) refuses the entry by its section and name.
template <typename Reader>
auto readOrRefuse(const std::string& source, const char* section, const std::string& name, Reader read)
    -> decltype(read()) {
    // Only json::WrongKind becomes a diagnostic here; any other exception passes through to the
    // caller. The diagnostic converts to the reader's own result type, so callers handle it like a
    // refusal the reader returned itself.
    try {
        return read();
    } catch (const json::WrongKind&) {
        // With source "--schema: a.json", section "blocks" and name "ton" the message opens with:
        // --schema: a.json: "blocks" entry 'ton'. An empty source or name drops its part.
        return schemaError(1, (source.empty() ? "" : source + ": ") + "\"" + section + "\"" +
                                  (name.empty() ? "" : " entry '" + name + "'") +
                                  " holds a value of a kind the schema reader cannot use");
    }
}

// Reads each member of root[key] (when it is an object) with `read`, storing successes under the
// member's key and collecting failures.
template <typename Record, typename Reader>
void readSection(const std::string& source, const Value& root, const char* key, std::map<std::string, Record>& into,
                 std::vector<Diagnostic>& diagnostics, Reader read) {
    const std::optional<Value> section = member(root, key);
    // A missing section leaves the map empty and is no fault at this point. Text with a source
    // name has already passed notASchema, which insists on some sections and on their kind.
    if (!section || !section->isObject()) {
        return;
    }
    // In byte order of the names, the last of a repeated name.
    for (const json::Member& entry : section->sortedMembers()) {
        const std::string name(entry.key);
        const Value value = entry.value;
        auto record = readOrRefuse(source, key, name, [&read, &name, &value] { return read(name, value); });
        if (record.isOk()) {
            into.emplace(name, std::move(record).value());
        } else {
            // The loop goes on after a refusal, so each bad entry of the section gets its own
            // diagnostic.
            diagnostics.push_back(std::move(record).error());
        }
    }
}

// For a section that is one record rather than a map of named ones. The record keeps its default
// values when the section is missing or refused.
template <typename Record, typename Reader>
void readOnce(const std::string& source, const Value& root, const char* key, Record& into,
              std::vector<Diagnostic>& diagnostics, Reader read) {
    const std::optional<Value> section = member(root, key);
    if (!section || !section->isObject()) {
        return;
    }
    auto record = readOrRefuse(source, key, "", [&] { return read(*section); });
    if (record.isOk()) {
        into = std::move(record).value();
    } else {
        diagnostics.push_back(std::move(record).error());
    }
}

// Each text fits after the word "is" in notASchema's messages, which is why it brings its own
// article. Kinds not listed fall to "a number".
const char* jsonKind(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Object: return "an object";
        case Value::Kind::Array: return "an array";
        case Value::Kind::String: return "a string";
        case Value::Kind::Boolean: return "a boolean";
        case Value::Kind::Null: return "null";
        default: return "a number";
    }
}

// Why a document read from a file is no block schema, or nothing: a schema is an object with the
// "blocks" and "triggers" sections, and every section it has is an object. Anything else would load
// as a schema without blocks, and every program would then fail in words that hide the cause.
std::string notASchema(const Value& root) {
    if (!root.isObject()) {
        return std::string("the document is ") + jsonKind(root) + ", not an object";
    }
    // Only presence is tested here. With "blocks": 5 this loop passes, and the next one answers
    // that the section is a number, not an object.
    for (const char* required : {"blocks", "triggers"}) {
        if (!member(root, required)) {
            return std::string("it has no \"") + required + "\" section";
        }
    }
    // The optional sections may be absent, but one that is present must be an object. The first
    // mismatch in this order is the one reported.
    for (const char* section : {"blocks", "triggers", "enums", "types", "categories", "binaryFormat", "twsCompat"}) {
        const std::optional<Value> value = member(root, section);
        if (value && !value->isObject()) {
            return std::string("its \"") + section + "\" section is " + jsonKind(*value) + ", not an object";
        }
    }
    // The empty string means no objection; load tests for exactly that.
    return "";
}

}  // namespace

// An empty source does more than shorten messages: it also skips the notASchema check in the other
// overload.
Result<schema::Schema, std::vector<Diagnostic>> SchemaLoader::load(const std::string& json) { return load(json, ""); }

Result<schema::Schema, std::vector<Diagnostic>> SchemaLoader::load(std::string json, const std::string& source) {
    // Nesting past the reader's limit is no schema; refusing it while reading keeps the recursive
    // readers and the compact writing of "defaultProps" from exhausting the stack.
    const io::DocumentRead document = io::readBoundedDocument(std::move(json));
    if (!document.ok()) {
        std::string message;
        // With a source, only malformed text is called invalid JSON; another refusal, such as
        // nesting past the limit, keeps the reader's own wording.
        if (source.empty()) {
            message = "JSON parse error: " + document.problem;
        } else if (document.outcome == io::JsonRead::Outcome::Malformed) {
            message = source + ": invalid JSON: " + document.problem;
        } else {
            message = source + ": " + document.problem;
        }
        return std::vector<Diagnostic>{schemaError(1, std::move(message))};
    }
    // The text {} shows the difference: with a source it is refused for having no "blocks"
    // section, without one it goes on to read and gives a schema with no blocks.
    if (!source.empty()) {
        if (const std::string unlike = notASchema(document.document.root()); !unlike.empty()) {
            return std::vector<Diagnostic>{schemaError(1, source + ": not a block schema: " + unlike)};
        }
    }
    return read(document.document.root(), source);
}

Result<schema::Schema, std::vector<Diagnostic>> SchemaLoader::loadBuiltIn() {
    // Our own text, read at every compile: the reader's default limits are far beyond it.
    const json::ReadResult document = json::readDocument(std::string(embedded::DEFAULT_SCHEMA));
    // Running out of memory says nothing about the schema, so it leaves as std::bad_alloc and not
    // as a diagnostic.
    if (document.outcome == json::ReadResult::Outcome::OutOfMemory) {
        throw std::bad_alloc();
    }
    return read(document.document.root(), "");
}

// The source serves only the messages of readOrRefuse; refusals the parse methods return are
// passed on as they come.
Result<schema::Schema, std::vector<Diagnostic>> SchemaLoader::read(const Value& root, const std::string& source) {
    using LoadResult = Result<schema::Schema, std::vector<Diagnostic>>;
    schema::Schema result;
    std::vector<Diagnostic> diagnostics;
    result.id = getString(root, "$id", "");
    result.version = getString(root, "version", "");

    readSection(source, root, "blocks", result.blocks, diagnostics,
                [this](const std::string& name, const Value& value) { return parseBlockDef(name, value); });
    readSection(source, root, "triggers", result.triggers, diagnostics,
                [this](const std::string& name, const Value& value) { return parseTriggerDef(name, value); });
    readSection(source, root, "enums", result.enums, diagnostics,
                [this](const std::string&, const Value& value) { return parseEnumDef(value); });
    readSection(source, root, "types", result.types, diagnostics,
                [this](const std::string&, const Value& value) { return parseTypeDef(value); });
    readSection(source, root, "categories", result.categories, diagnostics,
                [this](const std::string&, const Value& value) { return parseCategoryDef(value); });
    readOnce(source, root, "binaryFormat", result.binaryFormat, diagnostics,
             [this](const Value& value) { return parseBinaryFormatDef(value); });
    readOnce(source, root, "twsCompat", result.twsCompat, diagnostics,
             [this](const Value& value) { return parseTwsCompatDef(value); });

    // This has to follow all the sections, since blocks are read before the categories they name.
    // It also runs after refusals, so a refused category can bring a 201 for each block that
    // refers to it.
    for (Diagnostic& diagnostic : validateSchema(result)) {
        diagnostics.push_back(std::move(diagnostic));
    }
    if (!diagnostics.empty()) {
        return diagnostics;
    }
    return LoadResult::ok(std::move(result));
}

// Collects all findings instead of stopping at the first: opcode collisions lead, then the blocks
// in name order.
std::vector<Diagnostic> SchemaLoader::validateSchema(const schema::Schema& schema) const {
    std::vector<Diagnostic> diagnostics = checkOpcodeCollisions(schema);
    for (const auto& [name, block] : schema.blocks) {
        if (block.category.empty()) {
            diagnostics.push_back(schemaError(201, "Block '" + name + "' missing category"));
        } else if (schema.categories.count(block.category) == 0) {
            diagnostics.push_back(
                schemaError(201, "Block '" + name + "' references undefined category '" + block.category + "'"));
        }
        if (block.gateMode && *block.gateMode != "blocking" && *block.gateMode != "polling" &&
            *block.gateMode != "timeout") {
            diagnostics.push_back(schemaError(202, "Block '" + name + "' has invalid gateMode '" + *block.gateMode +
                                                       "'. Must be 'blocking', 'polling', or 'timeout'"));
        }
        // An absent gateMode compares unequal to "timeout", so blocks without one need no
        // timeoutParam.
        if (block.gateMode == "timeout" && !block.timeoutParam) {
            diagnostics.push_back(schemaError(203, "Block '" + name + "' with gateMode='timeout' must have timeoutParam"));
        }
        // The two checks ask for different types, so one parameter yields at most one of 206 and
        // 205.
        for (const auto& [parameter, def] : block.fields) {
            if (def.type == "variable" && def.category.empty()) {
                diagnostics.push_back(schemaError(206, "Parameter '" + parameter + "' in block '" + name +
                                                           "' has type 'variable' but no category specified"));
            }
            if (def.nullable && def.type == "int") {
                diagnostics.push_back(schemaError(
                    205, "Parameter '" + parameter + "' in block '" + name + "' cannot be nullable for type 'int'"));
            }
        }
    }
    return diagnostics;
}

std::vector<Diagnostic> SchemaLoader::checkOpcodeCollisions(const schema::Schema& schema) const {
    std::vector<Diagnostic> diagnostics;
    // (opcode domain, opcode text) -> first holder; ids compare as written, so "0x1" and "0x01" differ.
    std::map<std::pair<std::string, std::string>, std::string> blockHolders;
    for (const auto& [name, block] : schema.blocks) {
        // Blocks without an id take no part; otherwise they would all collide on the empty text.
        if (block.id.empty()) {
            continue;
        }
        // emplace leaves an existing holder in place and returns it. If a, b and c share a domain
        // and id, the result is two diagnostics, a with b and a with c.
        auto [it, inserted] = blockHolders.emplace(std::make_pair(block.opcodeDomain, block.id), name);
        if (!inserted) {
            diagnostics.push_back(schemaError(
                204, "Opcode collision: blocks '" + it->second + "' and '" + name + "' both use opcode " + block.id));
        }
    }
    // Triggers have a map of their own, so a trigger and a block may use the same number in the
    // same domain.
    std::map<std::pair<std::string, std::string>, std::string> triggerHolders;
    for (const auto& [name, trigger] : schema.triggers) {
        if (trigger.id.empty()) {
            continue;
        }
        auto [it, inserted] = triggerHolders.emplace(std::make_pair(trigger.opcodeDomain, trigger.id), name);
        if (!inserted) {
            diagnostics.push_back(schemaError(204, "Trigger opcode collision: triggers '" + it->second + "' and '" + name +
                                                       "' both use opcode " + trigger.id));
        }
    }
    return diagnostics;
}

}  // namespace stvcc::adapters
