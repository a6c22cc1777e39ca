/*
 * Builds the answer to the editor profile request as an nlohmann::json tree. The handler loads the
 * schema, fills in the fixed members and versions, and adds the four schema maps when a schema is
 * held. Each map goes through one helper that calls a converter per definition; blocks and
 * triggers send their own fields through the same helper, down to serializeParamDef. Several
 * members are left out when they hold their default, so a reader has to take a missing member as
 * that default. Objects of this JSON type are sorted by key, so the order of assignments here does
 * not decide the order in the text.
 */
#include "stvcc/server/EditorProfile.h"

#include "stvcc/server/JsonRpcServer.h"
#include "stvcc/server/ServerIdentity.h"

namespace stvcc::server {

namespace {

using Json = nlohmann::json;

// An empty map is written as null, not as an empty object.
template <typename Map, typename Write>
Json objectOrNull(const Map& map, Write write) {
    if (map.empty()) {
        return nullptr;
    }
    Json object = Json::object();
    for (const auto& [name, definition] : map) {
        object[name] = write(definition);
    }
    return object;
}

Json fieldsOf(const std::map<std::string, schema::ParamDef>& fields) { return objectOrNull(fields, serializeParamDef); }

// The else branch is tested first, so such a block gets two ports even if its flow control is
// "terminal". outputLabels only renames ports: with just "then" mapped to "Yes", the ports are
// then/Yes and else/else, since a missing label falls back to the id.
Json outputPorts(const schema::BlockDef& block) {
    if (block.hasElseBranch) {
        Json ports = Json::array();
        for (const char* id : {"then", "else"}) {
            const auto label = block.outputLabels.find(id);
            ports.push_back(Json{{"id", id}, {"label", label == block.outputLabels.end() ? id : label->second}});
        }
        return ports;
    }
    if (block.flowControl == "terminal") {
        return Json::array();
    }
    // The inner braces become an object because each entry is a pair that starts with a string.
    // Json::array is spelled out so that the single port still arrives as a list of one.
    return Json::array({Json{{"id", ""}, {"label", ""}}});
}

Json blockToJson(const schema::BlockDef& block) {
    // The false argument makes a bad text come back as a discarded value instead of an exception,
    // and the test below turns that into an empty object. Valid JSON passes unchanged, whatever
    // its kind.
    Json defaultProps = Json::parse(block.defaultProps, nullptr, false);
    if (defaultProps.is_discarded()) {
        defaultProps = Json::object();
    }
    Json object{{"category", block.category},
                {"defaultProps", std::move(defaultProps)},
                {"description", block.description},
                {"displayName", block.displayName},
                {"fields", fieldsOf(block.fields)},
                {"id", block.id},
                {"nodeType", block.editorNodeType()},
                {"outputPorts", outputPorts(block)},
                {"paletteVisible", block.paletteVisible},
                {"summaryTemplate", block.summaryTemplate}};
    if (!block.fieldOrder.empty()) {
        object["fieldOrder"] = block.fieldOrder;
    }
    if (block.gateMode) {
        object["gateMode"] = *block.gateMode;
    }
    if (block.hasElseBranch) {
        object["hasElseBranch"] = true;
    }
    // A missing opcodeDomain stands for "program"; a reader that needs the domain has to supply
    // that default.
    if (block.opcodeDomain != "program") {
        object["opcodeDomain"] = block.opcodeDomain;
    }
    if (block.skipInBinary) {
        object["skipInBinary"] = true;
    }
    return object;
}

Json triggerToJson(const schema::TriggerDef& trigger) {
    Json object{{"description", trigger.description},     {"displayName", trigger.displayName},
                {"fields", fieldsOf(trigger.fields)},     {"id", trigger.id},
                {"paletteVisible", trigger.paletteVisible}, {"summaryTemplate", trigger.summaryTemplate}};
    if (!trigger.fieldOrder.empty()) {
        object["fieldOrder"] = trigger.fieldOrder;
    }
    if (!trigger.implicitLocalConst.empty()) {
        object["implicitLocalConst"] = trigger.implicitLocalConst;
    }
    if (trigger.opcodeDomain != "program") {
        object["opcodeDomain"] = trigger.opcodeDomain;
    }
    if (trigger.variadicField) {
        // The repeated field is an ordinary parameter definition with one more member, so the
        // prefix is added to the finished object.
        Json field = serializeParamDef(trigger.variadicField->param);
        field["prefix"] = trigger.variadicField->prefix;
        object["variadicField"] = std::move(field);
    }
    return object;
}

Json enumValueToJson(const schema::EnumValueDef& value) {
    Json object{{"id", value.id}};
    if (value.token) {
        object["token"] = *value.token;
    }
    if (!value.description.empty()) {
        object["description"] = value.description;
    }
    if (!value.allowedTypes.empty()) {
        object["allowedTypes"] = value.allowedTypes;
    }
    return object;
}

Json enumToJson(const schema::EnumDef& definition) {
    Json object{{"values", objectOrNull(definition.values, enumValueToJson)}};
    if (!definition.description.empty()) {
        object["description"] = definition.description;
    }
    return object;
}

Json categoryToJson(const schema::CategoryDef& category) {
    return Json{{"color", category.color}, {"displayName", category.displayName}, {"order", category.order}};
}

Json constraints() {
    // These limits are fixed and do not depend on the schema, so they are sent even when none is
    // held.
    return Json{{"edges",
                 {{"action_max_next", 1}, {"if_optional_else", true}, {"if_requires_then", true},
                  {"loop_single_back", true}}},
                {"structure", {{"no_arbitrary_cycles", true}, {"no_cross_branch_edges", true},
                               {"single_entry_exit", true}}}};
}

}  // namespace

Json serializeParamDef(const schema::ParamDef& param) {
    Json object{{"required", param.required}, {"type", param.type}};
    if (!param.accepts.empty()) object["accepts"] = param.accepts;
    // The optional members are tested for presence, not for value: a min of 0 is still written,
    // while an unset one is left out.
    if (param.defaultValue) object["defaultValue"] = *param.defaultValue;
    if (param.enumType) object["enumType"] = *param.enumType;
    if (param.format) object["format"] = *param.format;
    if (param.itemType) object["itemType"] = *param.itemType;
    if (param.max) object["max"] = *param.max;
    if (param.maxLength) object["maxLength"] = *param.maxLength;
    if (param.min) object["min"] = *param.min;
    if (param.nullable) object["nullable"] = true;
    // Kinds named by the definition win. The three general kinds are used only when none is named
    // and the parameter accepts references; otherwise the member is missing.
    if (!param.refKind.empty()) {
        object["refKind"] = param.refKind;
    } else if (param.acceptsRef()) {
        object["refKind"] = Json::array({"global", "const", "localConst"});
    }
    if (param.variadic) object["variadic"] = true;
    return object;
}

// These four read m_schema without testing it, so a caller has to check it first, as
// handleGetEditorProfile does.
JsonRpcServer::Json JsonRpcServer::serializeBlocks() const { return objectOrNull(m_schema->blocks, blockToJson); }
JsonRpcServer::Json JsonRpcServer::serializeTriggers() const { return objectOrNull(m_schema->triggers, triggerToJson); }
JsonRpcServer::Json JsonRpcServer::serializeEnums() const { return objectOrNull(m_schema->enums, enumToJson); }
JsonRpcServer::Json JsonRpcServer::serializeCategories() const {
    return objectOrNull(m_schema->categories, categoryToJson);
}

std::string JsonRpcServer::handleGetEditorProfile(int id) {
    // Has to come first, because m_schema is tested and read below. The outcome is not looked at
    // here: what counts is whether a schema is held afterwards.
    loadSchema();
    Json profile{{"constraints", constraints()},
                 {"edgeKinds", Json::array({"Next", "Then", "Else", "LoopBack", "LoopExit"})},
                 {"editorGraphVersion", m_capabilities.editorGraphVersion},
                 {"graphKinds", textArray(GRAPH_KINDS)},
                 {"nodeKinds", Json::array({"action", "trigger", "if", "loop", "join", "end"})},
                 {"profileVersion", std::string(PROFILE_VERSION)},
                 {"readonlyGraphVersion", READONLY_GRAPH_VERSION}};
    // A schema whose catalogue failed is still held and still described.
    if (m_schema) {
        profile["blocks"] = serializeBlocks();
        profile["triggers"] = serializeTriggers();
        profile["enums"] = serializeEnums();
        profile["categories"] = serializeCategories();
    }
    return makeSuccessResponse(id, std::move(profile));
}

}  // namespace stvcc::server
