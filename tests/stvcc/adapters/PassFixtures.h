// Small schema and program builders shared by the pass tests.
#pragma once

// Small schema and program builders shared by the pass tests.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/ast/Program.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::test {

// Builds schemas and syntax trees directly in memory, so that a pass can be tested without the
// parser, and turns the findings into text that is easy to compare. The schema helpers start from
// field(), and testSchema() combines them into blocks, triggers and enums. On the program side,
// steps go into chain() and chains into program(). A line number given to a builder becomes a
// one-column span through lineSpan(), and describe() prints that line again, which lets a test
// tell which node a finding points at.
inline Span lineSpan(std::uint32_t line) {
    Span span;
    span.file = "main.twc";
    span.startLine = line;
    span.startCol = 1;
    span.endLine = line;
    span.endCol = 2;
    return span;
}

inline schema::ParamDef field(std::string type, std::vector<std::string> refKind = {}) {
    schema::ParamDef def;
    def.type = std::move(type);
    def.refKind = std::move(refKind);
    return def;
}

inline schema::ParamDef valueField(std::vector<std::string> accepts = {}) {
    schema::ParamDef def = field("value");
    def.accepts = std::move(accepts);
    return def;
}

// The accepts list holds "int" alone, without the "ref" that fields such as count in the pick
// block also list, so the bounds are the only other constraint set here.
inline schema::ParamDef intField(std::int32_t min, std::int32_t max) {
    schema::ParamDef def = valueField({"int"});
    def.min = min;
    def.max = max;
    return def;
}

inline schema::ParamDef enumField(std::string enumType) {
    schema::ParamDef def = field("enum");
    def.enumType = std::move(enumType);
    return def;
}

// An empty token leaves value.token as it was default-constructed, as for LITTLE and BIG, instead
// of storing an empty string. An empty types list likewise leaves the value without a type
// restriction of its own.
inline schema::EnumValueDef enumValue(std::int32_t id, std::string token = {}, std::vector<std::string> types = {}) {
    schema::EnumValueDef value;
    value.id = id;
    if (!token.empty()) {
        value.token = std::move(token);
    }
    value.allowedTypes = std::move(types);
    return value;
}

// A schema shaped like the built-in one, small enough to read in a test.
inline schema::Schema testSchema() {
    schema::Schema s;
    s.twsCompat.mandatoryConsts = {"ANY_TEXT"};

    // An empty definition still registers the event name, so device_start is a known trigger with
    // no parameters.
    s.triggers["device_start"] = {};
    {
        schema::TriggerDef command;
        command.fields["command"] = field("ref", {"global", "const"});
        schema::VariadicFieldDef args;
        args.prefix = "arg";
        args.param = valueField();
        command.variadicField = args;
        s.triggers["incoming_command"] = command;
    }
    {
        schema::TriggerDef sms;
        // These names belong to this trigger alone; no other trigger in this schema lists implicit
        // constants.
        sms.implicitLocalConst = {"PHONE_NUMBER", "SMS_MESSAGE"};
        schema::VariadicFieldDef phone;
        phone.prefix = "phone";
        phone.param = field("string");
        sms.variadicField = phone;
        s.triggers["incoming_sms"] = sms;
    }
    {
        schema::TriggerDef timer;
        schema::ParamDef period = field("duration");
        period.required = true;
        timer.fields["period"] = period;
        schema::ParamDef jitter = field("int");
        // Only period, jitter and counter are declared as timer fields. A chain that gives jitter
        // together with period therefore still lacks phase, which lets a test reach the
        // co-requirement check with one of the two names present.
        jitter.requires_ = {"period", "phase"};
        timer.fields["jitter"] = jitter;
        timer.fields["counter"] = field("ref", {"global"});
        s.triggers["timer"] = timer;
    }
    {
        schema::TriggerDef frame;
        // can_frame and the filter_pass block below are the two entries with a domain set here.
        // Combining either with the remaining triggers and blocks gives a test its mixed-domain
        // program.
        frame.opcodeDomain = "filter";
        s.triggers["can_frame"] = frame;
    }

    // Creates the entry in s.blocks, or reuses it, and returns a reference to it, so a call can go
    // on to set a member that the helper has no argument for. The reference points into the schema
    // being built, so changes through it need no second store. Calling it twice with one name
    // replaces category and fields but keeps the other members.
    auto block = [&](const std::string& name, std::map<std::string, schema::ParamDef> fields) -> schema::BlockDef& {
        schema::BlockDef& def = s.blocks[name];
        def.category = "logic";
        def.fields = std::move(fields);
        return def;
    };
    // The required flag is set through the returned reference, because field() has no argument for
    // it. The if block gets hasElseBranch in the same way, while wait_until has the same three
    // fields and no else branch.
    block("set", {{"target", field("ref", {"global"})}, {"value", valueField()}}).fields["target"].required = true;
    block("if", {{"left", valueField()}, {"op", enumField("CompareOp")}, {"right", valueField()}}).hasElseBranch = true;
    block("wait_until", {{"left", valueField()}, {"op", enumField("CompareOp")}, {"right", valueField()}});
    block("delay", {{"duration", field("duration")}});
    block("math", {{"result", field("ref", {"global"})},
                   {"op", enumField("MathOp")},
                   {"a", valueField({"int", "float", "ref"})},
                   {"b", valueField({"int", "float", "ref"})}});
    block("send_answer", {{"text", field("ref", {"global", "const"})}});
    block("run_script", {{"script", field("ref", {"script"})}});
    block("pick", {{"index", intField(0, 63)}, {"count", valueField({"int", "ref"})}, {"label", field("string")}});
    block("scale", {{"factor", field("float")}, {"limit", field("int")}, {"name", field("string")}});
    // The lambda is called on the spot, so a definition that needs one more member than field()
    // sets can be built inside the initializer list.
    block("log", {{"values", [] {
                       schema::ParamDef def = field("array");
                       def.itemType = "value";
                       return def;
                   }()}});
    block("use_var", {{"slot", [] {
                           schema::ParamDef def = field("variable");
                           def.category = {"global"};
                           return def;
                       }()}});
    {
        schema::ParamDef frame = field("array");
        // The position inside a group decides which definition applies: a global reference, two
        // integers with limits 0 and 63, then an Endian value. One complete group is therefore
        // four elements long, and a list of six elements would hold one group and half of another.
        frame.tupleItems = {field("ref", {"global"}), intField(0, 63), intField(0, 63), enumField("Endian")};
        block("parse_can", {{"map", frame}});
    }
    {
        // Both definitions set max without min, one as a plain int and the other as a value that
        // also accepts a reference, so a tuple can be tested with a limit on one side only.
        schema::ParamDef count = field("int");
        count.max = 9;
        schema::ParamDef limit = valueField({"int", "ref"});
        limit.max = 9;
        schema::ParamDef pairs = field("array");
        pairs.tupleItems = {count, limit};
        block("window", {{"pairs", pairs}});
    }
    block("filter_pass", {}).opcodeDomain = "filter";
    block("return", {}).skipInBinary = true;

    // The ids are written out and do not follow the position in the list: EQ is third but has id
    // 4. A test that looks at ids must use these numbers and not count entries.
    s.enums["CompareOp"].values = {{"GT", enumValue(0, ">")}, {"LT", enumValue(1, "<")}, {"EQ", enumValue(4, "==")}};
    // The last argument limits the operand types: ADD takes int and float, while MOD and SHL take
    // int only. That difference is what an operator check on a float variable needs.
    s.enums["MathOp"].values = {{"ADD", enumValue(0, "+", {"int", "float"})},
                                {"MOD", enumValue(4, "%", {"int"})},
                                {"SHL", enumValue(5, "<<", {"int"})}};
    s.enums["Endian"].values = {{"LITTLE", enumValue(0)}, {"BIG", enumValue(1)}};
    return s;
}

// The schema is taken by value and returned, so a caller that passes an lvalue keeps its own copy
// unchanged. Each constant gets type int, and if a name appears twice the later id replaces the
// earlier one.
inline schema::Schema withLocalConsts(schema::Schema s, std::initializer_list<std::pair<const char*, int>> consts) {
    for (const auto& [name, id] : consts) {
        schema::LocalConstDef def;
        def.id = id;
        def.type = "int";
        s.localConsts[name] = def;
    }
    return s;
}

// These four builders fix the reference kind directly and look nothing up, so a test can create a
// reference to a name that was never declared, or one of the wrong kind.
inline ast::Ref global(std::string name) { return ast::Ref{ast::RefKind::Global, std::move(name)}; }
inline ast::Ref constant(std::string name) { return ast::Ref{ast::RefKind::Const, std::move(name)}; }
inline ast::Ref localConst(std::string name) { return ast::Ref{ast::RefKind::LocalConst, std::move(name)}; }
inline ast::Ref script(std::string name) { return ast::Ref{ast::RefKind::Script, std::move(name)}; }

inline ast::Step step(std::string block, ast::ParamMap params = {}, std::uint32_t line = 0) {
    ast::Step s;
    s.blockName = std::move(block);
    s.params = std::move(params);
    if (line != 0) {
        s.location.statementSpan = lineSpan(line);
    }
    return s;
}

inline ast::Step labelled(std::string label, std::uint32_t line) {
    ast::Step s = step("nop", {}, line);
    s.fields.label = std::move(label);
    s.location.labelSpan = lineSpan(line);
    return s;
}

inline ast::Step gotoStep(std::string target, std::uint32_t line) {
    ast::Step s = step("nop", {}, line);
    s.fields.gotoTarget = std::move(target);
    s.location.gotoSpan = lineSpan(line);
    return s;
}

// The chain and its trigger receive equal spans, so the printed line alone does not show which of
// the two a finding was attached to.
inline ast::Chain chain(std::string name, std::string event, std::vector<ast::Step> steps, std::uint32_t line = 0,
                        ast::ParamMap triggerParams = {}) {
    ast::Chain c;
    c.name = std::move(name);
    c.trigger.event = std::move(event);
    c.trigger.params = std::move(triggerParams);
    c.steps = std::move(steps);
    if (line != 0) {
        c.span = lineSpan(line);
        c.trigger.span = lineSpan(line);
    }
    return c;
}

// The chains all go onto a single page. Declarations are not arguments here, so a test adds them
// to the returned program.
inline ast::Program program(std::vector<ast::Chain> chains) {
    ast::Program p;
    p.name = "test";
    p.version = 2;
    ast::Page page;
    page.chains = std::move(chains);
    p.pages.push_back(std::move(page));
    return p;
}

inline ast::VarDecl var(std::string name, ast::VarType type = ast::VarType::Int, std::uint32_t line = 0) {
    ast::VarDecl v;
    v.name = std::move(name);
    v.type = type;
    if (line != 0) {
        v.span = lineSpan(line);
    }
    return v;
}

// The type is not derived from the value. A constant holding a number needs its type passed as
// well, or it is declared as String.
inline ast::ConstDecl constDecl(std::string name, ast::Value value, ast::VarType type = ast::VarType::String,
                                std::uint32_t line = 0) {
    ast::ConstDecl c;
    c.name = std::move(name);
    c.type = type;
    c.value = std::move(value);
    if (line != 0) {
        c.span = lineSpan(line);
    }
    return c;
}

inline ast::ScriptDecl scriptDecl(std::string name, std::string code = {}, std::uint32_t line = 0) {
    ast::ScriptDecl s;
    s.name = std::move(name);
    s.code = std::move(code);
    if (line != 0) {
        s.span = lineSpan(line);
    }
    return s;
}

// One line per diagnostic: "error 104 @3: message" ("@-" when it has no span).
inline std::vector<std::string> describe(const Diagnostics& diagnostics) {
    std::vector<std::string> lines;
    for (const Diagnostic& d : diagnostics) {
        // Only the start line of the first span is printed. Further spans, columns and related
        // entries do not show, so two findings that differ only there compare equal.
        std::string line = std::string(severityText(d.severity)) + " " + std::to_string(codeNumber(d.code)) + " @" +
                           (d.spans.empty() ? std::string("-") : std::to_string(d.spans.front().startLine)) + ": " +
                           d.message;
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace stvcc::test
