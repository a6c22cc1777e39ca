// Helpers of the parser tests: a small device-like schema, an in-memory file reader, compact dumps of output.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "stvcc/ast/Program.h"
#include "stvcc/ports/IFileReader.h"
#include "stvcc/schema/Schema.h"
#include "stvcc/twc/TwcParser.h"

namespace stvcc::twc::testing {

// Gives parser tests a fixture schema, a file reader backed by a map, and functions that flatten
// parse results into short strings. A test passes source text to parseText, which runs TwcParser
// with the fixture schema by default and returns the program together with its diagnostics as
// text. The dump functions then turn chains, steps and values into one line, so a test can compare
// a whole tree with a single literal. Changing a dump format or the fixture schema therefore
// affects the expected strings of the tests that use them.
inline schema::ParamDef field(std::string type, bool required = true) {
    schema::ParamDef def;
    def.type = std::move(type);
    def.required = required;
    return def;
}

// Builds a block from name and definition pairs. With withOrder the field order is that of the
// list; without it the block is marked as having no declared order. Names must be distinct, since
// a repeated one would overwrite its definition but appear twice in the order.
inline schema::BlockDef block(std::vector<std::pair<std::string, schema::ParamDef>> fields, bool withOrder = true) {
    schema::BlockDef def;
    def.category = "test";
    for (auto& [name, param] : fields) {
        def.fields[name] = param;
        if (withOrder) def.fieldOrder.push_back(name);
    }
    if (!withOrder) {
        // The order is still filled, from the iteration order of the fields container, so only
        // hasFieldOrder tells the two cases apart.
        for (const auto& entry : def.fields) def.fieldOrder.push_back(entry.first);
    }
    def.hasFieldOrder = withOrder;
    return def;
}

// A small schema shaped like the device's: enough blocks and triggers to drive every reader.
inline const schema::Schema& fixtureSchema() {
    // Built on the first call and shared afterwards, so tests get one constant object and must
    // copy it to vary it.
    static const schema::Schema schema = [] {
        schema::Schema s;
        auto ref = [](std::vector<std::string> kinds) {
            auto def = field("ref");
            def.refKind = std::move(kinds);
            return def;
        };
        // An optional array of values that takes the remaining arguments, which is why the blocks
        // below list it last.
        auto variadic = [] {
            auto def = field("array", false);
            def.itemType = "value";
            def.variadic = true;
            return def;
        };
        s.blocks["set"] = block({{"result", ref({"global"})}, {"value", field("value")}});
        s.blocks["math"] = block({{"result", ref({"global"})}, {"left", field("value")}, {"op", field("enum")},
                                  {"right", field("value")}});
        s.blocks["if"] = block({{"left", field("value")}, {"right", field("value")}, {"op", field("enum")}});
        s.blocks["delay"] = block({{"duration", field("int")}});
        s.blocks["save_point"] = schema::BlockDef{};
        s.blocks["setOutput"] = block({{"output", field("value")}, {"value", field("value")}}, false);
        s.blocks["diag"] = block({{"message", field("string")}, {"args", variadic()}});
        s.blocks["sms"] = block({{"phone", field("string")}, {"message", field("string")}, {"args", variadic()}});
        s.blocks["run_event"] = block({{"group", field("string")}, {"project", field("string")},
                                       {"eventName", field("string")}, {"channel", field("enum", false)},
                                       {"scope", field("enum")}, {"delivery", field("enum")}, {"ttl", field("int")},
                                       {"args", variadic()}});
        s.blocks["playAudioFile"] = block({{"file", ref({"global", "const"})}});
        auto tuple = field("array");
        // One entry per position: a global reference, two values, then an enum.
        tuple.tupleItems = {ref({"global"}), field("value"), field("value"), field("enum")};
        s.blocks["parse_can"] = block({{"low", field("value")}, {"fields", tuple}});

        s.triggers["device_start"] = schema::TriggerDef{};
        schema::TriggerDef command;
        command.fields["command"] = ref({"global", "const"});
        command.fieldOrder = {"command"};
        command.hasFieldOrder = true;
        // Positional arguments beyond the command go to this field. TwcChainsTest expects them to
        // be named arg, arg_2, arg_3.
        command.variadicField = schema::VariadicFieldDef{"arg", ref({"global"})};
        s.triggers["incoming_command"] = command;
        schema::TriggerDef rs485;
        rs485.fields["device"] = field("int", false);
        rs485.fields["subnet"] = field("int", false);
        // The order is listed but hasFieldOrder is not set, unlike in the other triggers with
        // fields. TwcChainsTest relies on this to see positional arguments refused.
        rs485.fieldOrder = {"device", "subnet"};
        s.triggers["rs485_data"] = rs485;
        schema::TriggerDef photo;
        photo.fields["port"] = field("enum");
        photo.fieldOrder = {"port"};
        photo.hasFieldOrder = true;
        s.triggers["make_photo"] = photo;

        s.twsCompat.mandatoryConsts = {"ANY_TEXT"};
        s.localConsts["PHONE_NUMBER"] = schema::LocalConstDef{1, "string", "", {}};
        s.localConsts["IN_0_OFF"] = schema::LocalConstDef{2, "int", "", {}};
        return s;
    }();
    return schema;
}

// Serves file contents from a map filled by the test, keyed by the exact path string, with no
// normalisation.
class MemoryFileReader : public ports::IFileReader {
public:
    std::map<std::string, std::string> files;
    std::vector<std::string> reads;

    Result<std::string, ports::FileReadError> readFile(const std::string& path) override {
        // Logged before the lookup, so requests for missing files are recorded too, and repeated
        // reads show up as repeated entries.
        reads.push_back(path);
        const auto found = files.find(path);
        if (found == files.end()) return ports::FileReadError{"Cannot open file: " + path};
        return Result<std::string, ports::FileReadError>::ok(found->second);
    }
};

inline std::string dumpValue(const ast::Value& value);

inline std::string dumpRef(const ast::Ref& ref) { return ast::refKindSigil(ref.kind) + ref.name; }

inline std::string dumpFloat(float value) {
    char buffer[64];
    // The suffix keeps a float apart from an integer: 2.0 prints as 2f and 2 as 2. %g keeps six
    // significant digits, so close values can look the same.
    std::snprintf(buffer, sizeof buffer, "%gf", static_cast<double>(value));
    return buffer;
}

inline std::string dumpValue(const ast::Value& value) {
    // The cases follow the order of the alternatives in ast::Value: integer, float, string,
    // reference, list of references, tuple of scalars. Reordering that variant means changing the
    // indexes here.
    switch (value.index()) {
        case 0: return std::to_string(std::get<0>(value));
        case 1: return dumpFloat(std::get<1>(value));
        case 2: return "'" + std::get<2>(value) + "'";
        case 3: return dumpRef(std::get<3>(value));
        case 4: {
            std::string out = "[";
            // The opening bracket is already in the string, so a size above 1 means an element has
            // been written and a comma is due.
            for (const auto& ref : std::get<4>(value)) out += (out.size() > 1 ? "," : "") + dumpRef(ref);
            return out + "]";
        }
        default: {
            std::string out = "(";
            for (const auto& scalar : std::get<5>(value)) {
                out += (out.size() > 1 ? "," : "") + dumpValue(ast::scalarToValue(scalar));
            }
            return out + ")";
        }
    }
}

inline std::string dumpParams(const ast::ParamMap& params) {
    std::string out;
    // Parameters come out in the map's order, not in source order, so expected strings must follow
    // the map.
    for (const auto& [name, value] : params) out += (out.empty() ? "" : ",") + name + "=" + dumpValue(value);
    return out;
}

// Declared ahead because the dump is recursive: steps contain branches, and a branch may contain
// steps.
inline std::string dumpSteps(const std::vector<ast::Step>& steps);

// A branch holds either a label to jump to, printed as ->done, or nested steps, printed in braces.
inline std::string dumpBranch(const ast::Branch& branch) {
    if (const auto* label = std::get_if<std::string>(&branch)) return "->" + *label;
    return "{" + dumpSteps(std::get<std::vector<ast::Step>>(branch)) + "}";
}

// name(params) L:label ->goto then{...} else{...} ui(id,x,y) END
inline std::string dumpStep(const ast::Step& step) {
    std::string out = step.blockName;
    if (!step.params.empty()) out += "(" + dumpParams(step.params) + ")";
    if (step.fields.label) out += " L:" + *step.fields.label;
    if (step.fields.gotoTarget) out += " ->" + *step.fields.gotoTarget;
    if (step.fields.thenBranch) out += " then" + dumpBranch(*step.fields.thenBranch);
    if (step.fields.elseBranch) out += " else" + dumpBranch(*step.fields.elseBranch);
    if (step.ui) {
        // Coordinates pass through std::to_string, so 5 prints as 5.000000; a missing one prints
        // as a dash.
        out += " ui(" + step.ui->id + "," + (step.ui->x ? std::to_string(*step.ui->x) : "-") + "," +
               (step.ui->y ? std::to_string(*step.ui->y) : "-") + ")";
    }
    if (step.regionEnd) out += " END";
    return out;
}

inline std::string dumpSteps(const std::vector<ast::Step>& steps) {
    std::string out;
    for (const auto& step : steps) out += (out.empty() ? "" : "; ") + dumpStep(step);
    return out;
}

// Each entry is the code number, the message and the start of its first span, as in "623 expected
// trigger type after 'on' @2:12". Warnings get a leading w, and entries are joined by " | ".
inline std::string dumpDiagnostics(const Diagnostics& diagnostics) {
    std::string out;
    for (const auto& d : diagnostics) {
        if (!out.empty()) out += " | ";
        if (d.severity == Severity::Warning) out += "w";
        out += std::to_string(codeNumber(d.code)) + " " + d.message;
        if (!d.spans.empty()) out += " @" + std::to_string(d.spans[0].startLine) + ":" + std::to_string(d.spans[0].startCol);
    }
    return out;
}

struct ParseOutcome {
    bool ok = false;
    ast::Program program;
    std::string diagnostics;  // errors and warnings, in order
};

inline ParseOutcome parseText(const std::string& source, ports::IFileReader* reader = nullptr,
                              const schema::Schema& schema = fixtureSchema()) {
    TwcParser parser;
    auto result = parser.parse(source, schema, reader, "t.twc");
    ParseOutcome outcome;
    outcome.ok = result.isOk();
    if (outcome.ok) {
        outcome.program = std::move(result.value());
        // On success the text comes from the parser's warnings, on failure from the result's error
        // list. The program then stays default-constructed, so check ok before reading it.
        outcome.diagnostics = dumpDiagnostics(parser.warnings());
    } else {
        outcome.diagnostics = dumpDiagnostics(result.error());
    }
    return outcome;
}

// Steps of every chain, "name: steps" joined by " || ".
inline std::string dumpChains(const ast::Program& program) {
    std::string out;
    for (const auto& page : program.pages) {
        for (const auto& chain : page.chains) {
            if (!out.empty()) out += " || ";
            out += chain.name + ": " + dumpSteps(chain.steps);
        }
    }
    return out;
}

}  // namespace stvcc::twc::testing
