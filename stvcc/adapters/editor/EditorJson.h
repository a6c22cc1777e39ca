// The JSON pieces shared by the editor-graph and flow-graph documents.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/ast/Program.h"
#include "stvcc/json/JsonWriter.h"

// The JSON pieces that the editor-graph document and the flow-graph document share: values,
// parameter objects, placement ("x-ui"), triggers, goto steps and the program's declarations.
namespace stvcc::adapters::editor {

// What both graph readers return: the program read so far and everything they reported.
// `ok` is false whenever an error was reported.
struct FromFlowGraphResult {
    bool ok = false;
    ast::Program program;
    std::vector<Diagnostic> diagnostics;
};

// A trigger parameter may not carry one of these names: the trigger object uses them itself.
inline constexpr int RESERVED_TRIGGER_PARAM_CODE = 514;

// The parameters whose literal strings are marked {"quoted": true} under "x-format:<name>":
// "text", "message" and "smsText".
bool isQuotedTextParam(std::string_view name);

// A "nop" without branches or jump: it only carries its label, if any.
bool isLabelOnlyStep(const ast::Step& step);

// "event", "x-ui" and "referenceHints": the trigger object's own members, beside which its
// parameters are written.
bool isReservedTriggerKey(std::string_view name);

// A trigger parameter named like one of the trigger object's own members would overwrite (or be
// overwritten by) it; each is reported with error 514 and left out.
void reportReservedTriggerParams(const ast::Trigger& trigger, const std::string& chainName,
                                 std::vector<Diagnostic>& diagnostics);

// The trigger's editor id: its placement's, else one made from the page and chain names.
std::string triggerEditorId(const ast::Trigger& trigger, const std::string& pageName, const std::string& chainName);

// The member "meta": "config", "consts" (without `inlinedConsts`, the constants written as
// literals), "pawnIncludes", "scripts" and "vars", each only when not empty; nothing when all are.
// Values are written as writeAstValue writes them.
void writeEditorMeta(json::JsonWriter& out, const ast::Program& program, const std::set<std::string>& inlinedConsts);

// "float", "string" and "script"; every other text is int.
ast::VarType stringToVarType(std::string_view name);

}  // namespace stvcc::adapters::editor
