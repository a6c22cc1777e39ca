// The JSON pieces shared by the editor-graph and flow-graph documents.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "stvcc/Diagnostic.h"
#include "stvcc/ast/Program.h"

// The JSON pieces that the editor-graph document and the flow-graph document share: values,
// parameter objects, placement ("x-ui"), triggers, goto steps and the program's declarations.
namespace stvcc::adapters::editor {

using Json = nlohmann::json;

// What both graph readers return: the program read so far and everything they reported.
// `ok` is false whenever an error was reported.
struct FromFlowGraphResult {
    bool ok = false;
    ast::Program program;
    std::vector<Diagnostic> diagnostics;
};

// A trigger parameter may not carry one of these names: the trigger object uses them itself.
inline constexpr int RESERVED_TRIGGER_PARAM_CODE = 514;

// Floats are widened to double as they are, so the text shows the double's digits (0.1 reads
// 0.10000000149011612); references are written by name, their kind goes to "referenceHints".
Json astValueToJson(const ast::Value& value);

// One member per parameter, each value as astValueToJson writes it.
Json paramValuesToJson(const ast::ParamMap& params);

// The parameters whose literal strings are marked {"quoted": true} under "x-format:<name>".
bool isQuotedTextParam(std::string_view name);

// paramValuesToJson, and {"quoted": true} under "x-format:<name>" for the literal strings of
// "text", "message" and "smsText".
Json paramsToJson(const ast::ParamMap& params);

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

// "vars", "consts" (without the constants written as literals), "scripts", "pawnIncludes" and
// "config", each only when not empty.
Json buildMetaJson(const ast::Program& program);
// The same, with the constants written as literals at hand.
Json buildMetaJson(const ast::Program& program, const std::set<std::string>& inlinedConsts);

// "float", "string" and "script"; every other text is int.
ast::VarType stringToVarType(std::string_view name);

// Compact UTF-8 text without ASCII escapes; a string that is not valid UTF-8 throws the JSON
// library's type error.
std::string dumpDocument(const Json& document);

}  // namespace stvcc::adapters::editor
