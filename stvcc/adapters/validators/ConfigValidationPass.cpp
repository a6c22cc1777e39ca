// The configuration section's checks: parameters, values, pages and the scripts it configures.
#include "stvcc/adapters/validators/ConfigValidationPass.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>

#include "stvcc/config/ParamTypeNames.h"
#include "stvcc/config/ValueChecks.h"
#include "stvcc/config/ValueRules.h"
#include "stvcc/text/PawnComments.h"
#include "stvcc/text/PawnTextScan.h"

namespace stvcc::adapters::validators {

namespace {

using namespace text::pawn_scan;

// Checks a program that has a configuration section and reports each breach as an error, without
// stopping at the first. The validate method fills lookup tables of names, constants and output
// fields, which the checks after it read through members, so that filling must come first. It then
// goes through parameter identities and values, reserved names, the trigger and steps of each
// chain, and finally the scripts. Chains are checked on the syntax tree, scripts on text that is
// blanked in stages: comments, then literals, then directives. The common rule behind many checks
// is that a parameter may be read but not written.
constexpr std::string_view CATCH_ALL_TRIGGER = "incoming_command";
constexpr std::string_view CATCH_ALL_FIELD = "command";
// Kept in capitals because checkCatchAllCommand compares it with an upper-cased command.
constexpr std::string_view RESERVED_COMMAND_PREFIX = "STVCFG_";
constexpr std::string_view RESERVED_NAME_PREFIX = "STVCFG_";
// Listed without extension, since checkScripts strips one ".inc" before the lookup. The comparison
// is case-sensitive.
constexpr std::array<std::string_view, 9> STANDARD_INCLUDES = {"autodb", "core",     "default", "fixed", "float",
                                                               "tessar", "rational", "string",  "tags"};
constexpr std::string_view INCLUDE_EXTENSION = ".inc";

// Changes a to z and leaves other bytes alone, so the result does not depend on the locale and
// multi-byte characters survive.
std::string toUpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

// Ignores ASCII case without building a copy: "StvCfg_x" matches. The length test comes first
// because the loop indexes `name` up to the length of the prefix.
bool hasReservedPrefix(std::string_view name) {
    if (name.size() < RESERVED_NAME_PREFIX.size()) return false;
    for (std::size_t i = 0; i < RESERVED_NAME_PREFIX.size(); ++i) {
        const char c = name[i];
        if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != RESERVED_NAME_PREFIX[i]) return false;
    }
    return true;
}

// The kind list must hold "global" and nothing else. A field that also accepts another kind of
// reference counts as an input.
bool isOutputField(const schema::ParamDef& def) { return def.refKind.size() == 1 && def.refKind.front() == "global"; }

// A byte the settings file cannot carry: below 0x20 apart from tab, line feed and carriage return.
bool hasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and fall below 0x20;
        // the cast keeps accented text acceptable.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 && byte != 0x09 && byte != 0x0A && byte != 0x0D;
    });
}

// Every byte inside a quoted literal becomes a blank; quotes and line feeds stay.
std::string blankLiterals(const std::string& text) {
    // Bytes are replaced and none removed, so offsets and line structure still match the input.
    std::string out = text;
    char open = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        if (open == 0) {
            if (c == '"' || c == '\'') {
                open = c;
            }
        } else if (c == '\\') {
            // The backslash and the byte behind it are blanked together, so an escaped quote does
            // not close the literal: the four bytes a, backslash, quote and b between two quotes
            // become four blanks.
            out[i] = ' ';
            if (i + 1 < out.size()) {
                out[++i] = ' ';
            }
        } else if (c == open || c == '\n') {
            // A line feed also closes the literal, so a lone quote cannot blank the rest of the
            // script.
            open = 0;
        } else {
            out[i] = ' ';
        }
    }
    return out;
}

// Calls `visit(lineStart, lineEnd)` for each line; a last line without a line feed counts.
template <typename Visit>
void forEachLine(std::string_view text, Visit visit) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = runUntil(text, start, "\n");
        visit(start, end);
        // Steps over the line feed. Text that ends in a line feed yields no extra empty line, and
        // empty text yields no call at all.
        start = end + 1;
    }
}

bool isDirectiveLine(std::string_view text, std::size_t start, std::size_t end) {
    // The text is cut at `end` but not at `start`: positions stay absolute, and the skip cannot
    // run into the next line.
    const std::size_t first = skipBlanks(text.substr(0, end), start);
    return first < end && text[first] == '#';
}

// Directive lines overwritten with blanks up to their line feeds.
std::string blankDirectives(const std::string& text) {
    std::string out = text;
    forEachLine(text, [&](std::size_t start, std::size_t end) {
        if (isDirectiveLine(text, start, end)) {
            // The fill stops before the line feed, so later line-based scans see the same lines at
            // the same offsets.
            std::fill(out.begin() + static_cast<std::ptrdiff_t>(start), out.begin() + static_cast<std::ptrdiff_t>(end),
                      ' ');
        }
    });
    return out;
}

// The word that starts at pos when pos is a word start and the word is one of `names`.
std::string_view wordAt(std::string_view text, std::size_t pos, std::initializer_list<std::string_view> names) {
    if (pos > 0 && isWordChar(text[pos - 1])) {
        return {};
    }
    for (std::string_view name : names) {
        // The test for the word's end makes the order of `names` irrelevant: at "ROMReadEx(" the
        // entry "ROMRead" fails on the following E, and "ROMReadEx" matches later.
        if (hasAt(text, pos, name) && !(pos + name.size() < text.size() && isWordChar(text[pos + name.size()]))) {
            return name;
        }
    }
    return {};
}

// Directives of the form `#include <file>`, `#tryinclude "file"` at a line start.
std::vector<std::string> includedFiles(std::string_view text) {
    std::vector<std::string> files;
    forEachLine(text, [&](std::size_t start, std::size_t end) {
        std::size_t pos = skipBlanks(text, start);
        if (pos >= end || text[pos] != '#') {
            return;
        }
        pos = skipBlanks(text, pos + 1);
        // Dropping "try" lets both directive forms share the rest of the path.
        if (hasAt(text, pos, "try")) {
            pos += 3;
        }
        if (!hasAt(text, pos, "include")) {
            return;
        }
        pos = skipBlanks(text, pos + 7);
        // The opening mark is optional, so a bare name is collected as well and runs up to a
        // closing mark or the end of the line.
        if (pos < text.size() && (text[pos] == '<' || text[pos] == '"')) {
            ++pos;
        }
        const std::size_t nameEnd = runUntil(text, pos, ">\"\r\n");
        files.emplace_back(text.substr(pos, nameEnd - pos));
    });
    return files;
}

// Expects text without comments and literals but with its directives: the keyword must not be
// found inside a string, while #emit is itself a directive.
bool declaresOwnNative(std::string_view text) {
    for (std::size_t pos = text.find("native"); pos != std::string_view::npos; pos = text.find("native", pos + 1)) {
        if (!wordAt(text, pos, {"native"}).empty()) {
            return true;
        }
    }
    bool emits = false;
    forEachLine(text, [&](std::size_t start, std::size_t /*end*/) {
        std::size_t pos = skipBlanks(text, start);
        if (pos < text.size() && text[pos] == '#') {
            pos = skipBlanks(text, pos + 1);
            // The word must end after "emit", so a longer directive name that begins with these
            // letters does not count.
            if (hasAt(text, pos, "emit") && !(pos + 4 < text.size() && isWordChar(text[pos + 4]))) {
                emits = true;
            }
        }
    });
    return emits;
}

bool callsRomErase(std::string_view text) {
    for (std::size_t pos = text.find("ROMErase"); pos != std::string_view::npos;
         pos = text.find("ROMErase", pos + 1)) {
        // The 8 is the length of the name. A mention without a parenthesis is left to
        // checkGuardedNames, which reports names outside a call.
        if (isBoundary(text, pos) && openParenAfter(text, pos + 8) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// The accessor a direct call `Name(symbol` starts with, or empty.
std::string_view directCallOn(std::string_view text, std::string_view symbol) {
    // Tries each position, and returns at the first match, so one script gives at most one write
    // report per parameter.
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        if (!isBoundary(text, pos)) {
            continue;
        }
        for (std::string_view accessor : {"SetVar", "SetStringVar", "GetVarAddr"}) {
            if (!hasAt(text, pos, accessor)) {
                continue;
            }
            std::size_t at = openParenAfter(text, pos + accessor.size());
            if (at == std::string_view::npos) {
                continue;
            }
            at = skipSpaces(text, at);
            // Looks at the first argument and requires the symbol to end there: for a parameter
            // "lim", the call SetVar(limit, 1) does not match.
            if (hasAt(text, at, symbol) && isBoundary(text, at + symbol.size())) {
                return accessor;
            }
        }
    }
    return {};
}

// A ROM key written as a literal: hexadecimal with "0x" or plain decimal.
std::optional<std::uint64_t> readRomKey(const std::string& text) {
    // At least one digit must follow the prefix; a bare "0x" goes to the decimal reader instead.
    if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint64_t value = 0;
        for (std::size_t i = 2; i < text.size(); ++i) {
            const char c = text[i];
            int digit = 0;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            } else {
                return std::nullopt;
            }
            // Tests for lost bits before shifting. A key of 17 hexadecimal digits starting with 1
            // is refused here rather than wrapped to a small number that might be a reserved key.
            if (value > (UINT64_MAX >> 4)) {
                return std::nullopt;
            }
            // Each digit adds four bits: "0x1F" gives 1, then 1 * 16 + 15 = 31.
            value = (value << 4) | static_cast<std::uint64_t>(digit);
        }
        return value;
    }
    return config::parseDecimal(text);
}

}  // namespace

Diagnostics ConfigValidationPass::validate(const ast::Program& program, const schema::Schema& schema,
                                           const SymbolTable* /*symbols*/) {
    m_diagnostics.clear();
    // These rules bind configured programs alone. The list was cleared first, so a reused pass
    // returns nothing left over from an earlier run.
    if (!program.config) {
        return m_diagnostics;
    }
    // The helpers read the program and schema through these members, so both must be set before
    // the first check.
    m_program = &program;
    m_schema = &schema;
    m_globalNames.clear();
    m_lastConstByName.clear();
    for (const ast::VarDecl& var : program.vars) {
        m_globalNames.insert(var.name);
    }
    for (const ast::ConstDecl& constant : program.consts) {
        // Assignment overwrites, so of two constants with one name the later declaration is the
        // one whose value is checked.
        m_lastConstByName[constant.name] = &constant;
    }
    m_outputFields.clear();
    for (const auto& [blockName, block] : schema.blocks) {
        for (const auto& [fieldName, field] : block.fields) {
            // A block gets an entry when its first output field is found, which lets checkWrites
            // skip other blocks with one lookup. The entries are views of the schema's own keys,
            // so they are valid no longer than the schema.
            if (isOutputField(field)) m_outputFields[blockName].push_back(fieldName);
        }
    }
    const ast::ConfigDecl& section = *program.config;
    checkIdentity(section);
    for (const ast::ParamDecl& param : section.params) {
        checkParam(param);
    }
    checkReservedNames(section);
    for (const ast::Page& page : program.pages) {
        for (const ast::Chain& chain : page.chains) {
            checkTrigger(chain.trigger);
            checkWrites(chain.steps);
            checkLabels(chain.steps);
        }
    }
    checkScripts(section);
    return m_diagnostics;
}

// A missing span leaves the diagnostic without a position rather than suppressing it. The label is
// used just when `related` is given.
void ConfigValidationPass::emit(int code, std::string message, const std::optional<Span>& span,
                                const std::optional<Span>& related, std::string_view label) {
    Diagnostic diagnostic(Severity::Error, code, std::move(message), DiagnosticCategory::Validation);
    if (span) {
        diagnostic.spans.push_back(*span);
    }
    if (related) {
        diagnostic.related.push_back(RelatedSpan{std::string(label), *related});
    }
    m_diagnostics.push_back(std::move(diagnostic));
}

void ConfigValidationPass::checkIdentity(const ast::ConfigDecl& section) {
    struct Row {
        std::uint32_t id;
        std::uint8_t romKey;
        std::optional<Span> span;
    };
    // Parameters go in before tombstones, so when the two clash the error lands on the tombstone
    // and points back to the parameter.
    std::vector<Row> rows;
    for (const ast::ParamDecl& param : section.params) {
        rows.push_back({param.id, param.rom, param.span});
    }
    // A tombstone takes part like a live parameter: its id and ROM key remain occupied.
    for (const ast::Tombstone& tombstone : section.tombstones) {
        rows.push_back({tombstone.id, tombstone.rom, tombstone.span});
    }
    // The maps point into `rows`, which must not grow from here on, as a reallocation would leave
    // the pointers dangling.
    std::map<std::uint32_t, const Row*> firstById;
    std::map<std::uint8_t, const Row*> firstByRom;
    for (const Row& row : rows) {
        if (config::isParamIdInRange(row.id)) {
            // The first user keeps its entry: with ids 5, 5, 5 the second and third rows are both
            // reported against the first. An out-of-range id is not entered, so it is never also
            // called a duplicate.
            auto [seen, inserted] = firstById.try_emplace(row.id, &row);
            if (!inserted) {
                emit(667, "Parameter id " + std::to_string(row.id) + " is used twice", row.span, seen->second->span,
                     "first used here");
            }
        } else {
            emit(667, "Parameter id 0 is reserved", row.span);
        }
        // ROM keys are judged apart from ids, so one row can yield an error for each.
        if (config::isRomKeyInRange(row.romKey)) {
            auto [seen, inserted] = firstByRom.try_emplace(row.romKey, &row);
            if (!inserted) {
                emit(668, "ROM key " + std::to_string(row.romKey) + " is used twice", row.span, seen->second->span,
                     "first used here");
            }
        } else {
            emit(668, "ROM key " + std::to_string(row.romKey) + " is outside 1..32", row.span);
        }
    }
    std::set<std::uint8_t> reserved;
    for (std::uint8_t key : section.reservedRom) {
        if (!config::isRomKeyInRange(key)) {
            emit(668, "Reserved ROM key " + std::to_string(key) + " is outside 1..32", section.span);
        } else if (!reserved.insert(key).second) {
            // Each listed key gives at most one error. With 7 reserved twice and a parameter on 7,
            // the first 7 reports the clash with the parameter and the second reports the
            // repetition.
            emit(668, "ROM key " + std::to_string(key) + " is reserved twice", section.span);
        } else if (auto used = firstByRom.find(key); used != firstByRom.end()) {
            emit(668, "ROM key " + std::to_string(key) + " is reserved for hand-written PAWN code", used->second->span,
                 section.span, "reserved here");
        }
    }
}

void ConfigValidationPass::checkParam(const ast::ParamDecl& param) {
    const std::optional<Span>& span = param.span;
    // Views into the declaration itself: an absent text is empty, an absent group the program's name.
    auto textOf = [](const std::optional<std::string>& text) {
        return text ? std::string_view(*text) : std::string_view();
    };
    std::vector<std::string_view> texts = {textOf(param.label), textOf(param.hint), textOf(param.unit)};
    // Without a group of its own the parameter is checked with the program's name in that place,
    // so a control character in that name is reported for such a parameter.
    texts.push_back(param.group ? std::string_view(*param.group) : std::string_view(m_program->name));
    for (const ast::EnumOption& option : param.values) {
        texts.push_back(option.label);
    }
    if (std::any_of(texts.begin(), texts.end(), hasControlCharacter)) {
        emit(681,
             "Parameter '" + param.symbol +
                 "': a label, hint, unit, group or option holds a control character settings.xml cannot carry",
             span);
    }
    if (!config::isTwcIdentifier(param.symbol)) {
        emit(669, "Parameter symbol '" + param.symbol + "' is not a TWC identifier", span);
    }
    // Remembers a bad size so that the default is not judged against it; one mistake then gives
    // one error.
    bool sizeRefused = false;
    if (param.type == ast::ParamType::String && (!param.size || !config::isStringSize(*param.size))) {
        emit(670, "String parameter '" + param.symbol + "' needs size 4, 8, 12 or 16", span);
        sizeRefused = true;
    }
    if (param.widget && !config::isWidgetFor(param.type, *param.widget)) {
        emit(670,
             "Widget '" + *param.widget + "' does not fit parameter type '" +
                 std::string(config::paramTypeName(param.type)) + "'",
             span);
    }
    // The default is judged only once the constraints themselves hold, since measuring it against
    // contradictory limits would say nothing useful. The other checks in this method do not depend
    // on each other.
    if (auto message = config::constraintsError(param)) {
        emit(671, "Parameter '" + param.symbol + "': " + *message, span);
    } else if (!sizeRefused) {
        if (auto defaultMessage = config::defaultError(param)) {
            emit(672, "Parameter '" + param.symbol + "': " + *defaultMessage, span);
        }
    }
}

void ConfigValidationPass::checkReservedNames(const ast::ConfigDecl& section) {
    auto checkDeclaration = [this](const std::string& name, const std::optional<std::string>& sourceName,
                                   const std::optional<Span>& span) {
        if (hasReservedPrefix(name)) {
            reportReservedName(name, span);
        }
        // The spelling in the source can differ from the name in the tree, and either may carry
        // the prefix. The inequality test prevents a double report when they are equal.
        if (sourceName && *sourceName != name && hasReservedPrefix(*sourceName)) {
            reportReservedName(*sourceName, span);
        }
    };
    for (const ast::VarDecl& var : m_program->vars) {
        checkDeclaration(var.name, var.sourceName, var.span);
    }
    for (const ast::ConstDecl& constant : m_program->consts) {
        checkDeclaration(constant.name, constant.sourceName, constant.span);
    }
    for (const ast::ScriptDecl& script : m_program->scripts) {
        checkDeclaration(script.name, script.sourceName, script.span);
    }
    for (const ast::ParamDecl& param : section.params) {
        if (hasReservedPrefix(param.symbol)) {
            reportReservedName(param.symbol, param.span);
        }
    }
}

void ConfigValidationPass::checkTrigger(const ast::Trigger& trigger) {
    // Runs before the schema lookup, so the catch-all rule holds even if the schema does not know
    // the event.
    if (trigger.event == CATCH_ALL_TRIGGER) {
        checkCatchAll(trigger);
    }
    auto found = m_schema->triggers.find(trigger.event);
    if (found == m_schema->triggers.end()) {
        return;
    }
    const schema::TriggerDef& def = found->second;
    for (const auto& [paramName, value] : trigger.params) {
        const ast::ParamDecl* param = namedParam(value);
        if (!param) {
            continue;
        }
        const schema::ParamDef* field = nullptr;
        // A field declared by name wins over the variadic one. If neither exists `field` stays
        // null, and the parameter is reported by the 679 branch.
        if (auto entry = def.fields.find(paramName); entry != def.fields.end()) {
            field = &entry->second;
        } else if (def.variadicField) {
            field = &def.variadicField->param;
        }
        // A parameter is refused either way, but for different reasons: an output field would
        // overwrite it, while an input field is read before its value is loaded.
        if (field && isOutputField(*field)) {
            reportWrite(*param, "trigger '" + trigger.event + "' writes it", trigger.span);
        } else {
            emit(679,
                 "Parameter '" + param->symbol + "' cannot fill a field of trigger '" + trigger.event +
                     "': the trigger reads it before the parameters are loaded (compare it in the chain instead)",
                 trigger.span, param->span, "parameter declared here");
        }
    }
}

void ConfigValidationPass::reportCatchAll(const std::string& what, const ast::Trigger& trigger) {
    emit(676,
         "A configured script cannot take " + what +
             ": the configurator's STVCFG_ commands would reach it (give 'incoming_command' a fixed command)",
         trigger.span);
}

void ConfigValidationPass::checkCatchAll(const ast::Trigger& trigger) {
    auto command = trigger.params.find(std::string(CATCH_ALL_FIELD));
    // No command field at all means the trigger takes whatever arrives, including the
    // configurator's commands.
    if (command == trigger.params.end()) {
        reportCatchAll("every command", trigger);
        return;
    }
    const ast::Value& value = command->second;
    if (namedParam(value)) {
        return;  // the field test of checkTrigger reports it
    }
    if (const auto* ref = std::get_if<ast::Ref>(&value)) {
        if (ref->kind == ast::RefKind::Const) {
            checkCatchAllConstant(ref->name, trigger);
        } else {
            // A variable can change at run time, so no fixed command can be established here.
            reportCatchAll("a command held in a variable", trigger);
        }
        return;
    }
    const auto* text = std::get_if<std::string>(&value);
    if (!text) {
        reportCatchAll("a command that is not text", trigger);
        return;
    }
    // Plain text may be a name as well as a command. It is tried as a variable first, then as a
    // constant, and is taken literally only if neither is known.
    if (m_globalNames.contains(*text)) {
        reportCatchAll("a command held in a variable", trigger);
        return;
    }
    const auto& mandatory = m_schema->twsCompat.mandatoryConsts;
    if (m_lastConstByName.contains(*text) || std::find(mandatory.begin(), mandatory.end(), *text) != mandatory.end()) {
        checkCatchAllConstant(*text, trigger);
        return;
    }
    checkCatchAllCommand(*text, trigger);
}

void ConfigValidationPass::checkCatchAllConstant(const std::string& constName, const ast::Trigger& trigger) {
    const auto& mandatory = m_schema->twsCompat.mandatoryConsts;
    // Comes before the program's own constants, so declaring a constant with one of these names
    // does not get it accepted as a fixed command.
    if (std::find(mandatory.begin(), mandatory.end(), constName) != mandatory.end()) {
        reportCatchAll("every command", trigger);
        return;
    }
    auto last = m_lastConstByName.find(constName);
    if (last == m_lastConstByName.end()) {
        reportCatchAll("a command it cannot read", trigger);
        return;
    }
    const auto* text = std::get_if<std::string>(&last->second->value);
    // A constant that does not hold text is passed on as an empty command, which the next method
    // reports as taking every command.
    checkCatchAllCommand(text ? *text : std::string(), trigger);
}

void ConfigValidationPass::checkCatchAllCommand(std::string command, const ast::Trigger& trigger) {
    // Text after a NUL byte is ignored, so a command that starts with NUL counts as empty. Without
    // a NUL, find returns npos and the whole text is kept.
    command = command.substr(0, command.find('\0'));
    if (command.empty()) {
        reportCatchAll("every command", trigger);
    } else if (toUpperAscii(command).starts_with(RESERVED_COMMAND_PREFIX)) {
        reportCatchAll("the configurator's own commands", trigger);
    }
}

void ConfigValidationPass::checkWrites(const std::vector<ast::Step>& steps) {
    for (const ast::Step& step : steps) {
        if (auto block = m_outputFields.find(step.blockName); block != m_outputFields.end()) {
            const std::vector<std::string_view>& outputs = block->second;
            for (const auto& [paramName, value] : step.params) {
                // Parameters in input fields are fine, so fields outside the block's output list
                // are skipped.
                if (std::find(outputs.begin(), outputs.end(), std::string_view(paramName)) == outputs.end()) {
                    continue;
                }
                if (const ast::ParamDecl* param = namedParam(value)) {
                    reportWrite(*param, "'" + step.blockName + "' writes it", step.location.statementSpan);
                }
            }
        }
        for (const auto* branch : {&step.fields.thenBranch, &step.fields.elseBranch}) {
            if (*branch) {
                // A branch can hold something other than steps. When it does hold a step list, the
                // recursion covers writes nested at any depth.
                if (const auto* nested = std::get_if<std::vector<ast::Step>>(&**branch)) {
                    checkWrites(*nested);
                }
            }
        }
    }
}

void ConfigValidationPass::checkLabels(const std::vector<ast::Step>& steps) {
    for (const ast::Step& step : steps) {
        if (step.fields.label && hasReservedPrefix(*step.fields.label)) {
            // Points at the label itself where its span is known, otherwise at the whole
            // statement.
            reportReservedName(*step.fields.label,
                               step.location.labelSpan ? std::optional<Span>(step.location.labelSpan)
                                                      : step.location.statementSpan);
        }
        for (const auto* branch : {&step.fields.thenBranch, &step.fields.elseBranch}) {
            if (*branch) {
                if (const auto* nested = std::get_if<std::vector<ast::Step>>(&**branch)) {
                    checkLabels(*nested);
                }
            }
        }
    }
}

void ConfigValidationPass::checkScripts(const ast::ConfigDecl& section) {
    for (const ast::ScriptDecl& script : m_program->scripts) {
        const std::string& s = script.name;
        // Comments go first, so a quote or directive inside one cannot mislead the later stages.
        const std::string withoutComments = stvcc::text::removeComments(script.code);

        // Reads the text before literals are blanked, because blanking would wipe out a file name
        // written in quotes.
        for (const std::string& included : includedFiles(withoutComments)) {
            const std::string file = trimBlanks(included);
            std::string_view bare = file;
            // One extension is removed: "float.inc" becomes "float", while a name that is nothing
            // but ".inc" stays whole and is refused.
            if (bare.size() > INCLUDE_EXTENSION.size() && bare.ends_with(INCLUDE_EXTENSION)) {
                bare.remove_suffix(INCLUDE_EXTENSION.size());
            }
            if (std::find(STANDARD_INCLUDES.begin(), STANDARD_INCLUDES.end(), bare) == STANDARD_INCLUDES.end()) {
                emit(675,
                     "Script '" + s + "' includes '" + file +
                         "'; a configured script may include only the compiler's own files (tessar, float, string, "
                         "\u2026)",
                     script.span);
            }
        }

        // Without this step, the word "native" in a message string would be taken for a
        // declaration.
        const std::string codeOnly = blankLiterals(withoutComments);
        if (declaresOwnNative(codeOnly)) {
            emit(675,
                 "Script '" + s +
                     "' declares a native or uses #emit; in a configured script every native comes from the "
                     "compiler's catalog, where what it calls can be checked",
                 script.span);
        }
        // Needs the directives still in place, because a macro could otherwise hide a guarded name
        // from the call checks further down.
        checkGuardedNames(script, codeOnly);

        // Directives are removed for the remaining checks, so a name in a macro is reported once,
        // by checkGuardedNames, and not again as a call.
        const std::string statements = blankDirectives(codeOnly);
        for (const ast::ParamDecl& param : section.params) {
            const std::string_view accessor = directCallOn(statements, param.symbol);
            if (!accessor.empty()) {
                reportWrite(param, "script '" + s + "' calls " + std::string(accessor), script.span);
            }
        }
        if (callsRomErase(statements)) {
            emit(675, "Script '" + s + "' calls ROMErase, which would erase the parameters' ROM keys", script.span);
        }
        checkRomAccess(section, script, statements);
    }
}

void ConfigValidationPass::checkRomAccess(const ast::ConfigDecl& section, const ast::ScriptDecl& script,
                                          const std::string& code) {
    const std::string_view text = code;
    std::size_t pos = text.find("ROM");
    while (pos != std::string_view::npos) {
        std::size_t next = pos + 1;
        if (isBoundary(text, pos)) {
            // Alternatives in the order a regular expression would try them.
            for (std::string_view access : {"Read", "ReadEx", "Write", "Delete"}) {
                if (!hasAt(text, pos + 3, access)) {
                    continue;
                }
                const std::size_t open = openParenAfter(text, pos + 3 + access.size());
                if (open == std::string_view::npos) {
                    // For "ROMReadEx(" the alternative "Read" matches the letters but no
                    // parenthesis follows, so the loop moves on to "ReadEx".
                    continue;
                }
                const std::size_t keyStart = skipSpaces(text, open);
                // The key is the first argument as written, up to a comma or closing parenthesis:
                // "ROMRead(7, value)" gives "7". A variable or named constant does not parse as a
                // number and is refused.
                const std::size_t keyEnd = runUntil(text, keyStart, ",)");
                const std::string key = trimBlanks(text.substr(keyStart, keyEnd - keyStart));
                const auto number = readRomKey(key);
                const auto& reserved = section.reservedRom;
                // The range test must precede the cast: 263 narrowed to one byte would become 7
                // and could pass for a reserved key.
                const bool allowed = number && *number < 256 &&
                                     std::find(reserved.begin(), reserved.end(), static_cast<std::uint8_t>(*number)) !=
                                         reserved.end();
                if (!allowed) {
                    emit(675,
                         "Script '" + script.name + "' calls ROM" + std::string(access) + " with key '" + key +
                             "'; a configured script may use only a literal key from 'reserve rom'",
                         script.span);
                }
                // The search resumes at the end of the key, and the maximum guarantees at least
                // one step forward.
                next = std::max(keyEnd, pos + 1);
                break;
            }
        }
        pos = text.find("ROM", next);
    }
}

void ConfigValidationPass::checkGuardedNames(const ast::ScriptDecl& script, const std::string& code) {
    const std::string_view text = code;
    forEachLine(text, [&](std::size_t start, std::size_t end) {
        const bool directive = isDirectiveLine(text, start, end);
        // Cut at the line's end with absolute positions kept, so a word cannot match beyond this
        // line.
        const std::string_view line = text.substr(0, end);
        for (std::size_t pos = start; pos < end; ++pos) {
            const std::string_view name =
                wordAt(line, pos,
                       {"ROMRead", "ROMReadEx", "ROMWrite", "ROMDelete", "ROMErase", "SetVar", "SetStringVar",
                        "GetVarAddr"});
            if (name.empty()) {
                continue;
            }
            // The parenthesis is sought in the full text, so the cut made for `line` does not
            // limit the search.
            const std::size_t after = skipSpaces(text, pos + name.size());
            const bool called = after < text.size() && text[after] == '(';
            // The write and ROM checks recognise direct calls alone, so any other use of these
            // names is refused. In a directive even a complete call is reported: "#define SAVE
            // ROMWrite(5, x)" fails although 5 may be a reserved key.
            if (!called || directive) {
                // Uses the codes of the matching call checks: 675 for ROM access, 673 for writing
                // a parameter.
                emit(name.starts_with("ROM") ? 675 : 673,
                     "Script '" + script.name + "' names " + std::string(name) +
                         (directive ? " in a directive" : " outside a call") +
                         "; in a configured script it may only be called directly, where the arguments can be checked",
                     script.span);
            }
            // Moves to the name's last letter, and the loop's own increment then steps past it.
            pos += name.size() - 1;
        }
    });
}

void ConfigValidationPass::reportReservedName(const std::string& name, const std::optional<Span>& span) {
    emit(677, "Name '" + name + "' starts with 'stvcfg_', which a configured program keeps for its generated code",
         span);
}

void ConfigValidationPass::reportWrite(const ast::ParamDecl& param, const std::string& what,
                                       const std::optional<Span>& span) {
    emit(673, "Parameter '" + param.symbol + "' is read-only: " + what + " (copy it into a variable to change it)",
         span, param.span, "parameter declared here");
}

// Returns null when the value names no parameter. For a list or tuple it returns the first one
// found, so a field holding several is reported once.
const ast::ParamDecl* ConfigValidationPass::namedParam(const ast::Value& value) const {
    auto byRef = [this](const ast::Ref& ref) -> const ast::ParamDecl* {
        // References of other kinds are ignored even if their name equals a parameter's symbol.
        return ref.kind == ast::RefKind::Global ? config::findParam(*m_program, ref.name) : nullptr;
    };
    if (const auto* text = std::get_if<std::string>(&value)) {
        // Unmarked text is looked up too, because a parameter can be named without an explicit
        // reference.
        return config::findParam(*m_program, *text);
    }
    if (const auto* ref = std::get_if<ast::Ref>(&value)) {
        return byRef(*ref);
    }
    if (const auto* refs = std::get_if<std::vector<ast::Ref>>(&value)) {
        for (const ast::Ref& ref : *refs) {
            if (const ast::ParamDecl* param = byRef(ref)) {
                return param;
            }
        }
    }
    if (const auto* tuple = std::get_if<std::vector<ast::ScalarValue>>(&value)) {
        // Elements may mix text and references, and each is judged by the same rule as a single
        // value; other element types leave `param` null.
        for (const ast::ScalarValue& element : *tuple) {
            const ast::ParamDecl* param = nullptr;
            if (const auto* text = std::get_if<std::string>(&element)) {
                param = config::findParam(*m_program, *text);
            } else if (const auto* ref = std::get_if<ast::Ref>(&element)) {
                param = byRef(*ref);
            }
            if (param) {
                return param;
            }
        }
    }
    return nullptr;
}

}  // namespace stvcc::adapters::validators
