// Writes project.inc: defines, the configuration, live-data, subscription and event blocks of init.
#include "qorcc/infrastructure/CppCodeGenerator.h"

#include <set>
#include <sstream>
#include <string_view>

#include "qorcc/infrastructure/FieldDescriptorWriter.h"
#include "qorcc/infrastructure/IncludeText.h"
#include "qorcc/infrastructure/MetaBlockWriter.h"

namespace qorcc::infrastructure {

using domain::ConfigField;
using domain::FieldType;
using domain::Project;

namespace {

// The device's field-type codes, then the signature-type codes, as project.inc declares them.
constexpr std::string_view kTypeDefines[] = {
    "#define INT8    0",  "#define INT16   1",  "#define INT32   2",  "#define INT64   3",  "#define UINT8   4",
    "#define UINT16  5",  "#define UINT32  6",  "#define UINT64  7",  "#define FLOAT   8",  "#define STRING  9",
    "#define ENUM    10", "#define BOOL    11", "#define DATAMAP 12",
};

// Written ahead of init, because formatSignatureArgs names FST_CELL itself for an empty signature
// and the registration lines inside init rely on these names.
constexpr std::string_view kSignatureTypeDefines[] = {
    "#define FST_CELL    0", "#define FST_ARRAY   1", "#define FST_STRING  2",
    "#define FST_FLOAT   3", "#define FST_FIXED   4",
};

// Takes raw project text and does the escaping itself, so a caller must not pass text that went
// through escapeStr already: its backslashes would be doubled.
std::string pawnQuoted(std::string_view text) {
    return "\"" + escapeStr(text) + "\"";
}

std::string formatSignatureArgs(const std::vector<domain::SignatureArg>& signature) {
    // The callers print signature.size() next to this list, so an empty signature comes out as 0,
    // { FST_CELL }: the count says there are no arguments and the one entry only keeps the braces
    // from being empty.
    if (signature.empty()) return "{ FST_CELL }";
    std::string list = "{ ";
    for (std::size_t i = 0; i < signature.size(); ++i) {
        if (i > 0) list += ", ";
        list += domain::signatureArgTypeToString(signature[i].type);
    }
    return list + " }";
}

// Parents before their nested fields; names equal but for letter case share one define.
void emitFieldNameDefines(std::ostringstream& out, const std::vector<ConfigField>& fields, std::set<std::string>& seen) {
    for (const ConfigField& field : fields) {
        const std::string define = "F_" + toUpperAscii(field.name);
        // The first spelling met wins: with Temp before temp, F_TEMP is defined once, as "Temp".
        // The set is shared with the recursive calls, so a nested field can also lose its define
        // to a field of another level.
        if (seen.insert(define).second) emit(out, "#define " + define + " " + pawnQuoted(field.name));
        if (field.type == FieldType::DATA_MAP && !field.nestedFields.empty()) {
            emitFieldNameDefines(out, field.nestedFields, seen);
        }
    }
}

// Sorted by idx and freed of repeated names; a dropped field is named in a warning comment.
std::vector<ConfigField> keptConfigFields(const Project& project, std::ostringstream& warnings) {
    std::vector<ConfigField> kept;
    std::set<std::string> names;
    // sortedByIdx returns a copy, so moving fields out of it below leaves the project untouched.
    // Of two fields with one name the lower idx survives, and with equal idx the one listed first.
    // The comparison is exact: Temp and temp are both kept here.
    for (ConfigField& field : sortedByIdx(project.configFields)) {
        if (names.insert(field.name).second) {
            kept.push_back(std::move(field));
        } else {
            // This runs before the first line of project.inc is written, so the warnings collect
            // in a stream of their own that generateProjectInc inserts above the field defines.
            emit(warnings, "// WARNING: duplicate config field name " + pawnQuoted(field.name) +
                               " \u2014 second occurrence skipped");
        }
    }
    return kept;
}

// The returns written here leave the generated init itself, so a failed configuration step also
// skips the blocks that follow it. The caller leaves the whole block out when no field was kept.
void emitConfigBlock(std::ostringstream& out, const Project& project, const std::vector<ConfigField>& kept) {
    emit(out, "    Diagnostics(\"\\n=== Config Setup ===\\n\");");
    emit(out, "");
    emit(out, "    new metaDesc;");
    emit(out, "");
    emit(out, "    if (!ConfigNewMeta(" + pawnQuoted(project.configName) + ", metaDesc))");
    emit(out, "        return;");
    emit(out, "");
    for (const ConfigField& field : kept) emitFieldOnDesc(out, "MetaAddField", "metaDesc", "    ", field);
    emit(out, "");
    emit(out, "    if (AddOrUpdateConfig(metaDesc))");
    emit(out, "    {");
    emit(out, "        Diagnostics(\"AddOrUpdateConfig (%d) - OK\", metaDesc);");
    // Written inside the success branch, so the variable is set only once the configuration was
    // accepted. The name is lowercased first: a configuration called Pump is stored under
    // _cfg_pump_desc.
    emit(out, "        SetVar(\"_cfg_" + escapeStr(toLowerAscii(project.configName)) + "_desc\", metaDesc);");
    emit(out, "    }");
    emit(out, "    else");
    emit(out, "    {");
    emit(out, "        Diagnostics(\"AddOrUpdateConfig (%d) - FAIL\", metaDesc);");
    emit(out, "        return;");
    emit(out, "    }");
}

void emitLiveDataBlock(std::ostringstream& out, const domain::Archive& live) {
    // Two forms of the name are needed: the escaped one for comments and the raw lowercase one as
    // the start of a script variable name. The latter is not escaped, so the live-data name must
    // consist of characters an identifier may hold.
    const std::string name = escapeStr(live.name);
    const std::string lower = toLowerAscii(live.name);
    emit(out, "");
    emit(out, "    // ---- " + name + " livedata ----");
    // Leaves before any descriptor text is written, so without a callback the block is just its
    // heading and this warning, and init runs on to the next block.
    if (live.callback.empty()) {
        emit(out, "    // WARNING: callback not set on livedata \"" + name + "\" \u2014 emitting no-op block");
        return;
    }
    const std::string callback = pawnQuoted(live.callback);
    emitNewMeta(out, live.name, "    ");
    emit(out, "");
    // This function does not declare the descriptor variable itself; the name built here and in
    // the lines below has to agree with the one emitNewMeta writes. For a block named Status it is
    // statusMetaDesc.
    emitMetaAddFields(out, live.name, live.fields, lower + "MetaDesc", "    ");
    emit(out, "");
    emit(out, "    if (!RegisterLiveDataCallback(" + lower + "MetaDesc, " + callback + "))");
    emit(out, "    {");
    emit(out, "        Diagnostics(\"RegisterLiveDataCallback (%s) - fail\", " + callback + ");");
    emit(out, "        return;");
    emit(out, "    }");
    // Stands after the guarded registration, whose failure returns from init, so the variable is
    // set only for a descriptor that was registered.
    emit(out, "    SetVar(\"_ld_" + escapeStr(lower) + "_desc\", " + lower + "MetaDesc);");
}

void emitSubscriptionsBlock(std::ostringstream& out, const Project& project) {
    // Endpoint names are the functions that get a RegisterSignature line in init. A subscription's
    // function is looked up here by exact, case-sensitive name.
    std::set<std::string> endpointNames;
    for (const domain::Endpoint& endpoint : project.endpoints) endpointNames.insert(endpoint.name);
    emit(out, "");
    emit(out, "    // ---- Subscriptions ----");
    for (const domain::Subscription& subscription : project.subscriptions) {
        const std::string path = pawnQuoted(subscription.path);
        const std::string function = pawnQuoted(subscription.function);
        if (!endpointNames.contains(subscription.function)) {
            emit(out, "    // WARNING: subscription " + path + " \u2192 " + function +
                          " \u2014 function has no RegisterSignature, firmware will reject this Subscribe call");
        }
        // Written whether or not the warning above was, so the script still holds one Subscribe
        // call for each subscription of the project.
        emit(out, "    Subscribe(UUID, " + path + ", " + function + ");");
    }
}

void emitEventsBlock(std::ostringstream& out, const Project& project) {
    emit(out, "");
    emit(out, "    // ---- Events emitted by this script ----");
    for (const domain::Event& event : project.events) {
        // The count and the list come from the same signature and must stay in step: two arguments
        // give 2 and a list of two type names.
        emit(out, "    RegisterEvent(" + pawnQuoted(event.path) + ", " + std::to_string(event.signature.size()) + ", " +
                      formatSignatureArgs(event.signature) + ");");
    }
}

}  // namespace

std::string CppCodeGenerator::generateProjectInc(const Project& project) const {
    std::ostringstream out;
    std::ostringstream duplicateWarnings;
    // Computed once and used for both the F_ defines and the configuration block, so a dropped
    // duplicate is missing from both, together with its nested fields.
    const std::vector<ConfigField> kept = keptConfigFields(project, duplicateWarnings);

    emit(out, "// Auto-generated from tw_project.json on save.");
    emit(out, "// Manual edits will be overwritten \u2014 edit configFields/liveData/archive in the UI.");
    emit(out, "");
    emit(out, "#define UUID " + pawnQuoted(project.scriptId));
    emit(out, "#define VERSION " + pawnQuoted(project.version));
    emit(out, "");
    emit(out, "#include \"tw_natives.inc\"");
    emit(out, "#include <float>");
    emit(out, "");
    emit(out, "#define UUID_CFG_ENTRY " + pawnQuoted(project.configEntryUuid));
    emit(out, "#define UUID_CFG_DESCRIPTOR " + pawnQuoted(project.configDescriptorUuid));
    emit(out, "");
    // The block's name becomes part of the macro name, so a block named Status yields UUID_STATUS.
    // The blank line after the two optional defines is written only if at least one of them was.
    if (project.liveData) {
        emit(out, "#define UUID_" + toUpperAscii(project.liveData->name) + " " + pawnQuoted(project.liveData->uuid));
    }
    if (project.archive) {
        emit(out, "#define UUID_" + toUpperAscii(project.archive->name) + " " + pawnQuoted(project.archive->uuid));
    }
    if (project.liveData || project.archive) emit(out, "");
    for (std::string_view line : kTypeDefines) emit(out, line);
    emit(out, "");
    emit(out, "//------------------------------Function signature types---------------------");
    for (std::string_view line : kSignatureTypeDefines) emit(out, line);
    emit(out, "");
    // The stream already holds complete lines, each with its line feed, so it is inserted as it
    // is; emit would add an empty line even when there are no warnings.
    out << duplicateWarnings.str();
    std::set<std::string> defined;
    emitFieldNameDefines(out, kept, defined);
    if (!kept.empty()) emit(out, "");

    emit(out, "public init()");
    emit(out, "{");
    emit(out, "    Delay(1000);");
    emit(out, "");
    // Signatures come before the blocks that can return from init early, so they are registered
    // even when the configuration or live-data step fails.
    for (const domain::Endpoint& endpoint : project.endpoints) {
        emit(out, "    RegisterSignature(" + pawnQuoted(endpoint.name) + ", " + std::to_string(endpoint.signature.size()) +
                      ", " + formatSignatureArgs(endpoint.signature) + ");");
    }
    if (!project.endpoints.empty()) emit(out, "");
    // The order of these blocks decides what a failure costs: a failed configuration returns
    // before live data, archive, subscriptions and events, and a failed live-data registration
    // still skips the blocks after it.
    if (!kept.empty()) emitConfigBlock(out, project, kept);
    if (project.liveData) emitLiveDataBlock(out, *project.liveData);
    if (project.archive) emitArchive(out, *project.archive);
    if (!project.subscriptions.empty()) emitSubscriptionsBlock(out, project);
    if (!project.events.empty()) emitEventsBlock(out, project);
    emit(out, "}");
    emit(out, "");
    return out.str();
}

}  // namespace qorcc::infrastructure
