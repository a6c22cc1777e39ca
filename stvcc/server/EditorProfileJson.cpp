// The editor profile's JSON, member by member in byte order of the names.
#include "stvcc/server/EditorProfileJson.h"

#include "stvcc/json/DocumentReader.h"

namespace stvcc::server {

namespace {

using json::JsonWriter;

// An empty list would come out as an empty array. The callers test for that before they write the
// key, so the member is missing instead.
void writeTexts(JsonWriter& out, const std::vector<std::string>& texts) {
    out.beginArray();
    for (const std::string& text : texts) out.string(text);
    out.endArray();
}

// An empty map is written as null, not as an empty object.
template <typename Map, typename Write>
void writeObjectOrNull(JsonWriter& out, const Map& map, Write write) {
    // Exactly one value is written on either path, null or an object, because the caller has
    // already written the key it belongs to.
    if (map.empty()) {
        out.null();
        return;
    }
    out.beginObject();
    for (const auto& [name, definition] : map) {
        out.key(name);
        write(out, definition);
    }
    out.endObject();
}

// The std::map hands out its names in byte order, so the members come out sorted without further
// work.
void writeFields(JsonWriter& out, const std::map<std::string, schema::ParamDef>& fields) {
    // The lambda is needed because writeParamDef has a third, defaulted parameter. Passed directly
    // as a function it would lose that default, and the two-argument call in writeObjectOrNull
    // would not compile.
    writeObjectOrNull(out, fields, [](JsonWriter& to, const schema::ParamDef& param) { writeParamDef(to, param); });
}

// Writes two ports for an else branch, none for a terminal block and one unnamed port otherwise.
// The array is opened and closed outside the cases, so a terminal block yields an empty array
// rather than a missing value.
void writeOutputPorts(JsonWriter& out, const schema::BlockDef& block) {
    out.beginArray();
    if (block.hasElseBranch) {
        for (const char* id : {"then", "else"}) {
            const auto label = block.outputLabels.find(id);
            out.beginObject();
            out.key("id");
            out.string(id);
            out.key("label");
            // outputLabels may name only one of the two ports; the other then shows its id as its
            // label.
            out.string(label == block.outputLabels.end() ? std::string(id) : label->second);
            out.endObject();
        }
    } else if (block.flowControl != "terminal") {
        out.beginObject();
        out.key("id");
        out.string("");
        out.key("label");
        out.string("");
        out.endObject();
    }
    out.endArray();
}

// The block's default properties as the schema holds their JSON text: a text that is not JSON
// is an empty object.
void writeDefaultProps(JsonWriter& out, const std::string& text) {
    // The root is written out from the document that was read, whatever kind of value it is. Only
    // a failed read is replaced, so the member has a value in both cases.
    const json::ReadResult read = json::readDocument(text);
    if (read.outcome == json::ReadResult::Outcome::Read) {
        out.value(read.document.root());
    } else {
        out.beginObject();
        out.endObject();
    }
}

// Members are streamed, so each optional one is tested at its own place in the byte order and
// cannot be added at the end. Capitals sort before small letters: "fieldOrder" precedes "fields"
// because 'O' is below 's'. A new member has to be put in by the same comparison.
void writeBlock(JsonWriter& out, const schema::BlockDef& block) {
    out.beginObject();
    out.key("category");
    out.string(block.category);
    out.key("defaultProps");
    writeDefaultProps(out, block.defaultProps);
    out.key("description");
    out.string(block.description);
    out.key("displayName");
    out.string(block.displayName);
    if (!block.fieldOrder.empty()) {
        out.key("fieldOrder");
        writeTexts(out, block.fieldOrder);
    }
    out.key("fields");
    writeFields(out, block.fields);
    if (block.gateMode) {
        out.key("gateMode");
        out.string(*block.gateMode);
    }
    if (block.hasElseBranch) {
        out.key("hasElseBranch");
        out.boolean(true);
    }
    out.key("id");
    out.string(block.id);
    out.key("nodeType");
    out.string(block.editorNodeType());
    // Written only when it differs from "program", so a missing member means that domain.
    if (block.opcodeDomain != "program") {
        out.key("opcodeDomain");
        out.string(block.opcodeDomain);
    }
    out.key("outputPorts");
    writeOutputPorts(out, block);
    out.key("paletteVisible");
    out.boolean(block.paletteVisible);
    if (block.skipInBinary) {
        out.key("skipInBinary");
        out.boolean(true);
    }
    out.key("summaryTemplate");
    out.string(block.summaryTemplate);
    out.endObject();
}

void writeTrigger(JsonWriter& out, const schema::TriggerDef& trigger) {
    out.beginObject();
    out.key("description");
    out.string(trigger.description);
    out.key("displayName");
    out.string(trigger.displayName);
    if (!trigger.fieldOrder.empty()) {
        out.key("fieldOrder");
        writeTexts(out, trigger.fieldOrder);
    }
    out.key("fields");
    writeFields(out, trigger.fields);
    out.key("id");
    out.string(trigger.id);
    if (!trigger.implicitLocalConst.empty()) {
        out.key("implicitLocalConst");
        writeTexts(out, trigger.implicitLocalConst);
    }
    if (trigger.opcodeDomain != "program") {
        out.key("opcodeDomain");
        out.string(trigger.opcodeDomain);
    }
    out.key("paletteVisible");
    out.boolean(trigger.paletteVisible);
    out.key("summaryTemplate");
    out.string(trigger.summaryTemplate);
    if (trigger.variadicField) {
        out.key("variadicField");
        // The prefix is handed in by address so that writeParamDef can place it among the
        // parameter's own members. Once that object is closed, nothing more can be put into it.
        writeParamDef(out, trigger.variadicField->param, &trigger.variadicField->prefix);
    }
    out.endObject();
}

// Only the id is certain to be there; allowed types, description and token appear when the schema
// gives them.
void writeEnumValue(JsonWriter& out, const schema::EnumValueDef& value) {
    out.beginObject();
    if (!value.allowedTypes.empty()) {
        out.key("allowedTypes");
        writeTexts(out, value.allowedTypes);
    }
    if (!value.description.empty()) {
        out.key("description");
        out.string(value.description);
    }
    out.key("id");
    out.integer(value.id);
    if (value.token) {
        out.key("token");
        out.string(*value.token);
    }
    out.endObject();
}

void writeEnum(JsonWriter& out, const schema::EnumDef& definition) {
    out.beginObject();
    if (!definition.description.empty()) {
        out.key("description");
        out.string(definition.description);
    }
    // Written even for an enumeration without values, which then shows null here.
    out.key("values");
    writeObjectOrNull(out, definition.values, writeEnumValue);
    out.endObject();
}

void writeCategory(JsonWriter& out, const schema::CategoryDef& category) {
    out.beginObject();
    out.key("color");
    out.string(category.color);
    out.key("displayName");
    out.string(category.displayName);
    out.key("order");
    out.integer(category.order);
    out.endObject();
}

void writeConstraints(JsonWriter& out) {
    out.beginObject();
    out.key("edges");
    out.beginObject();
    out.key("action_max_next");
    out.integer(1);
    // The flags of both lists are written in the order they stand in, so a new one has to be
    // inserted at its sorted place. "action_max_next" comes before them because it sorts first and
    // holds a number.
    for (const char* flag : {"if_optional_else", "if_requires_then", "loop_single_back"}) {
        out.key(flag);
        out.boolean(true);
    }
    out.endObject();
    out.key("structure");
    out.beginObject();
    for (const char* flag : {"no_arbitrary_cycles", "no_cross_branch_edges", "single_entry_exit"}) {
        out.key(flag);
        out.boolean(true);
    }
    out.endObject();
    out.endObject();
}

// Keeps the words in the order given. The byte order rule is for member names; the elements of an
// array such as the edge kinds stay as listed.
void writeWords(JsonWriter& out, std::initializer_list<const char*> words) {
    out.beginArray();
    for (const char* word : words) out.string(word);
    out.endArray();
}

}  // namespace

// Writes the optional members around the two fixed ones, "required" and "type". For a required
// parameter of type "int" with min 0 and max 10, the members are max, min, required, type, in that
// order. A null prefix means an ordinary field and leaves that member out.
void writeParamDef(JsonWriter& out, const schema::ParamDef& param, const std::string* prefix) {
    out.beginObject();
    if (!param.accepts.empty()) {
        out.key("accepts");
        writeTexts(out, param.accepts);
    }
    if (param.defaultValue) {
        out.key("defaultValue");
        out.string(*param.defaultValue);
    }
    if (param.enumType) {
        out.key("enumType");
        out.string(*param.enumType);
    }
    if (param.format) {
        out.key("format");
        out.string(*param.format);
    }
    if (param.itemType) {
        out.key("itemType");
        out.string(*param.itemType);
    }
    // Tests whether a limit is set, not what it is, so a limit of 0 is written. "max" goes before
    // "maxLength" because a name sorts before a longer one that begins with it.
    if (param.max) {
        out.key("max");
        out.integer(*param.max);
    }
    if (param.maxLength) {
        out.key("maxLength");
        out.integer(*param.maxLength);
    }
    if (param.min) {
        out.key("min");
        out.integer(*param.min);
    }
    if (param.nullable) {
        out.key("nullable");
        out.boolean(true);
    }
    if (prefix != nullptr) {
        out.key("prefix");
        out.string(*prefix);
    }
    // The definition's own kinds come first; the general three stand in only when it names none
    // but accepts references. A parameter that does neither has no refKind member.
    if (!param.refKind.empty()) {
        out.key("refKind");
        writeTexts(out, param.refKind);
    } else if (param.acceptsRef()) {
        out.key("refKind");
        writeWords(out, {"global", "const", "localConst"});
    }
    out.key("required");
    out.boolean(param.required);
    out.key("type");
    out.string(param.type);
    if (param.variadic) {
        out.key("variadic");
        out.boolean(true);
    }
    out.endObject();
}

// The schema pointer may be null. The result then has seven members: the constraints, the three
// lists of kinds and the three versions. It is tested in three places because the schema's four
// maps are not neighbours in the byte order.
void writeEditorProfileResult(JsonWriter& out, const EditorProfile& profile) {
    const schema::Schema* held = profile.schema;
    const ServerIdentity& identity = profile.identity;
    out.beginObject();
    if (held) {
        out.key("blocks");
        writeObjectOrNull(out, held->blocks, writeBlock);
        out.key("categories");
        writeObjectOrNull(out, held->categories, writeCategory);
    }
    out.key("constraints");
    writeConstraints(out);
    out.key("edgeKinds");
    writeWords(out, {"Next", "Then", "Else", "LoopBack", "LoopExit"});
    out.key("editorGraphVersion");
    out.integer(identity.editorGraphVersion);
    if (held) {
        out.key("enums");
        writeObjectOrNull(out, held->enums, writeEnum);
    }
    out.key("graphKinds");
    out.beginArray();
    // writeTexts takes a vector of std::string, while the kinds are read as string views, so they
    // are written by a loop of their own.
    for (const std::string_view kind : identity.graphKinds) out.string(kind);
    out.endArray();
    out.key("nodeKinds");
    writeWords(out, {"action", "trigger", "if", "loop", "join", "end"});
    out.key("profileVersion");
    out.string(identity.profileVersion);
    out.key("readonlyGraphVersion");
    out.integer(identity.readonlyGraphVersion);
    if (held) {
        out.key("triggers");
        writeObjectOrNull(out, held->triggers, writeTrigger);
    }
    out.endObject();
}

}  // namespace stvcc::server
