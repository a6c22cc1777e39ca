// Values, placement, triggers and declarations of the editor documents.
#include "stvcc/adapters/editor/EditorJson.h"

#include <algorithm>

#include "stvcc/UiNodeId.h"
#include "stvcc/adapters/editor/ConfigJson.h"
#include "stvcc/adapters/editor/EditorValueText.h"

namespace stvcc::adapters::editor {

// The names are matched exactly, including case, so "Text" does not count.
bool isQuotedTextParam(std::string_view name) { return name == "text" || name == "message" || name == "smsText"; }

bool isLabelOnlyStep(const ast::Step& step) {
    // A nop with a condition or a goto target still affects the flow, so it does not count as a
    // mere label.
    return step.blockName == "nop" && !step.isConditional() && !step.fields.gotoTarget;
}

bool isReservedTriggerKey(std::string_view name) {
    // These keys have their own meaning in a trigger object, and readTriggerParams leaves them out
    // of the parameters. A parameter written under one of them would not come back as a parameter.
    return name == "event" || name == "x-ui" || name == "referenceHints";
}

// Only reports: the trigger is const and keeps its parameters. Each reserved name adds an error of
// its own, so two of them give two diagnostics.
void reportReservedTriggerParams(const ast::Trigger& trigger, const std::string& chainName,
                                 std::vector<Diagnostic>& diagnostics) {
    for (const auto& [name, value] : trigger.params) {
        if (!isReservedTriggerKey(name.str())) continue;
        diagnostics.emplace_back(Severity::Error, RESERVED_TRIGGER_PARAM_CODE,
                                 "Trigger parameter '" + name + "' of chain '" + chainName +
                                     "' has a name the editor graph reserves; it is left out",
                                 DiagnosticCategory::Editor);
    }
}

std::string triggerEditorId(const ast::Trigger& trigger, const std::string& pageName, const std::string& chainName) {
    // Existing placement wins even if its id is empty; an id is made from the page and chain names
    // only when the trigger has no placement at all.
    return trigger.ui ? trigger.ui->id : makeUiNodeId(pageName, chainName, "trigger");
}

// Writes the "meta" member into the object the caller has open, or nothing, not even the key, when
// there is nothing to declare. The sections follow in byte order of their keys: "config",
// "consts", "pawnIncludes", "scripts", "vars".
void writeEditorMeta(json::JsonWriter& out, const ast::Program& program, const std::set<std::string>& inlined) {
    const auto kept = [&inlined](const ast::ConstDecl& constant) { return inlined.count(constant.name) == 0; };
    // Counts only the constants that will be written. If all of them are inlined, there is no
    // empty "consts" array, and they alone do not bring about a "meta" object.
    const bool hasConsts = std::any_of(program.consts.begin(), program.consts.end(), kept);
    if (!program.config && !hasConsts && program.pawnIncludes.empty() && program.scripts.empty() &&
        program.vars.empty()) {
        return;
    }
    out.key("meta");
    out.beginObject();
    if (program.config) {
        out.key("config");
        writeConfig(out, *program.config);
    }
    if (hasConsts) {
        out.key("consts");
        out.beginArray();
        for (const auto& constant : program.consts) {
            // The same test as for hasConsts, so the array has at least one entry whenever it is
            // opened.
            if (!kept(constant)) continue;
            out.beginObject();
            out.key("name");
            out.string(constant.name);
            if (constant.sourceName) {
                out.key("sourceName");
                out.string(*constant.sourceName);
            }
            out.key("type");
            out.string(ast::varTypeText(constant.type));
            out.key("value");
            writeAstValue(out, constant.value);
            out.endObject();
        }
        out.endArray();
    }
    if (!program.pawnIncludes.empty()) {
        out.key("pawnIncludes");
        out.beginArray();
        for (const std::string& include : program.pawnIncludes) out.string(include);
        out.endArray();
    }
    if (!program.scripts.empty()) {
        out.key("scripts");
        out.beginArray();
        for (const auto& script : program.scripts) {
            out.beginObject();
            // Optional members are tested at their sorted place. "source" comes before
            // "sourceName" because a key sorts ahead of a longer one that begins with it.
            if (script.filePath) {
                out.key("filePath");
                out.string(*script.filePath);
            }
            out.key("name");
            out.string(script.name);
            out.key("source");
            out.string(script.code);
            if (script.sourceName) {
                out.key("sourceName");
                out.string(*script.sourceName);
            }
            out.endObject();
        }
        out.endArray();
    }
    if (!program.vars.empty()) {
        out.key("vars");
        out.beginArray();
        for (const auto& var : program.vars) {
            out.beginObject();
            // A variable without an initial value gets no "init" member, rather than a zero that
            // would look like a declared value.
            if (var.init) {
                out.key("init");
                writeAstValue(out, *var.init);
            }
            out.key("name");
            out.string(var.name);
            if (var.sourceName) {
                out.key("sourceName");
                out.string(*var.sourceName);
            }
            out.key("type");
            out.string(ast::varTypeText(var.type));
            out.endObject();
        }
        out.endArray();
    }
    out.endObject();
}

// Does not fail: a name other than these three, including "int", an empty one or "Float" with a
// capital, gives Int.
ast::VarType stringToVarType(std::string_view name) {
    if (name == "float") return ast::VarType::Float;
    if (name == "string") return ast::VarType::String;
    if (name == "script") return ast::VarType::Script;
    return ast::VarType::Int;
}

}  // namespace stvcc::adapters::editor
