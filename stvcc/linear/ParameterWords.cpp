// How one parameter value text becomes its 16-bit words, lifting the literals that need a cell.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "stvcc/cfg/CfgValueText.h"
#include "stvcc/linear/CellEncoding.h"
#include "stvcc/linear/ParameterWords.h"

namespace stvcc::adapters {

using linear::LinearProgram;
using linear::Variable;
using linear::VarType;
using linear::CONST_BASE;
using linear::GLOBAL_BASE;
using linear::LOCAL_CONST_BASE;
using linear::MAX_TABLE_CELLS;

namespace {

// These four characters send a text to referenceWord. The switch in resolveReference must have a
// case for each of them, since its default answers none and the text is then reported as
// undeclared.
bool isSigil(char c) { return c == '#' || c == '$' || c == '%' || c == '@'; }

// The sum wraps at 16 bits: base 0xFFF0 with position 0x20 gives 0x0010. Nothing is checked here,
// so a caller holding a symbol's index compares it with MAX_TABLE_CELLS first.
std::uint16_t offsetWord(std::uint16_t base, std::size_t position) {
    return static_cast<std::uint16_t>((base + position) & 0xFFFF);
}

// The device-number base the schema's binary format gives under `key`.
std::uint16_t base(const schema::Schema* schema, const char* key, std::uint16_t fallback) {
    if (!schema) return fallback;
    const auto& offsets = schema->binaryFormat.varOffsets;
    const auto it = offsets.find(key);
    // The fallback is for a missing key only. A key whose text lacks the 0x prefix gives base 0.
    return it == offsets.end() ? fallback : ParameterWords::parseHexOffset(it->second);
}

}  // namespace

// The bases are copied out of the state's schema here, so the schema has to be in place before
// this object is made; a change to it afterwards does not reach them.
ParameterWords::ParameterWords(LinearizerState& state)
    : m_state(state),
      m_localConstBase(base(state.schema.schema(), "localConst", LOCAL_CONST_BASE)),
      m_globalBase(base(state.schema.schema(), "global", GLOBAL_BASE)),
      m_constBase(base(state.schema.schema(), "const", CONST_BASE)) {}

// Text without a 0x or 0X prefix gives 0, and only the low 16 bits of the number are kept:
// "0x4000" gives 0x4000, "0x14000" gives 0x4000 too, and "4000" gives 0.
std::uint16_t ParameterWords::parseHexOffset(const std::string& text) {
    if (text.size() < 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return 0;
    return static_cast<std::uint16_t>(std::strtoul(text.c_str(), nullptr, 16));
}

// The sigil chooses which table and which symbol type may answer, and the table is asked before
// the symbol. Nothing is reported for an unknown name: the empty result leaves that to the caller,
// here referenceWord.
std::optional<std::uint16_t> ParameterWords::resolveReference(std::string_view text, const IndexMap& constIndex,
                                                              const IndexMap& globalIndex, const SymbolTable& symbols) {
    if (text.empty()) return std::nullopt;
    const std::string_view name = text.substr(1);
    // Looked up only when the tables do not answer: most references name a table cell.
    const Symbol* symbol = nullptr;
    // Besides answering, this sets `symbol`, which symbolWord reads without a check. So symbolWord
    // may be called only after symbolIs has returned true.
    auto symbolIs = [&](SymbolType type) {
        symbol = symbols.find(name);
        return symbol && symbol->type == type;
    };
    // A symbol's index beyond its range would wrap into another range's numbers.
    auto symbolWord = [&](std::uint16_t rangeBase) -> std::optional<std::uint16_t> {
        if (symbol->index >= MAX_TABLE_CELLS) {
            report("'" + symbol->name + "' has index " + std::to_string(symbol->index) +
                   ", beyond the device numbers of its kind");
            // A word of 0 rather than an empty result: the name was found and its fault is already
            // reported, and an empty result would make referenceWord report it a second time as
            // undeclared.
            return std::uint16_t{0};
        }
        return offsetWord(rangeBase, symbol->index);
    };
    switch (text[0]) {
        case '#':
            if (symbolIs(SymbolType::LocalConst)) return symbolWord(m_localConstBase);
            return std::nullopt;
        case '$':
            if (const auto at = position(globalIndex, name)) return offsetWord(m_globalBase, *at);
            if (symbolIs(SymbolType::Global)) return symbolWord(m_globalBase);
            return std::nullopt;
        case '%':
        case '@':
            // Both sigils share one table and one base, so a name in constIndex answers for
            // either. The sigil matters only in the symbol look-up, where '%' needs a Script and
            // '@' a Const.
            if (const auto at = position(constIndex, name)) return offsetWord(m_constBase, *at);
            if (symbolIs(text[0] == '%' ? SymbolType::Script : SymbolType::Const)) return symbolWord(m_constBase);
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// Gives exactly one word whatever happens. A reference that cannot be resolved is reported and
// becomes 0, so the words after it keep their places. Empty text, which a tuple item can be, ends
// in the last report.
std::uint16_t ParameterWords::referenceWord(std::string_view text, const LinearProgram& program,
                                            const SymbolTable& symbols) {
    if (auto word = resolveReference(text, program.constIndex, program.globalIndex, symbols)) return *word;
    // A local constant's number comes from the device's catalogue alone, which the compile may lack.
    if (text.starts_with('#')) {
        report("local constant '" + std::string(text.substr(1)) +
               "' has no number in the local-constant catalogue; give the device's catalogue (localConst.json) "
               "with --local-const");
        return 0;
    }
    report("reference '" + std::string(text) + "' names nothing declared");
    return 0;
}

std::uint16_t ParameterWords::inlineWord(std::string_view text) {
    auto value = parseIntString(text);
    if (!value.isOk()) {
        report(value.error());
        return 0;
    }
    // Signed or unsigned 16-bit values are written as they are; anything wider would be cut.
    if (value.value() < -0x8000 || value.value() > 0xFFFF) {
        report("inline value " + std::string(text) + " does not fit 16 bits");
        return 0;
    }
    // Negative values take their two's complement form: -1 becomes 0xFFFF, the same word as 65535,
    // and -32768 becomes 0x8000.
    return static_cast<std::uint16_t>(value.value() & 0xFFFF);
}

// The schema must not be null; encodeEnumValue checks that first. The returned pointer leads into
// a vector that grows with each newly asked enum, so use it before the next call and do not store
// it. An unknown enum is not remembered and is searched for again each time.
const linear::NamePositions* ParameterWords::enumWords(const std::string& enumType) const {
    if (const auto at = m_enumNumbers.find(enumType)) return &m_enumWords[*at];
    const auto& enums = m_state.schema.schema()->enums;
    const auto en = enums.find(enumType);
    if (en == enums.end()) return nullptr;
    linear::NamePositions words;
    for (const auto& [name, value] : en->second.values) words.set(name, static_cast<std::uint16_t>(value.id & 0xFFFF));
    // The number is the vector's size before the push, which is the index the new table is about
    // to get. Swapping the two statements would make each enum point one past its own table.
    m_enumNumbers.set(enumType, static_cast<std::uint16_t>(m_enumWords.size()));
    m_enumWords.push_back(std::move(words));
    return &m_enumWords.back();
}

// Reports nothing: no schema, an empty type, an unknown enum and an unknown name all give an empty
// result. List items and trigger parameters turn that into a report, while scalarWord goes on to
// read the value as a number.
std::optional<std::uint16_t> ParameterWords::encodeEnumValue(std::string_view value,
                                                             const std::string& enumType) const {
    if (!m_state.schema.schema() || enumType.empty()) return std::nullopt;
    const linear::NamePositions* words = enumWords(enumType);
    if (!words) return std::nullopt;
    // "Type::NAME" names the value NAME of the enum Type.
    std::string_view name = value;
    // For the type "Color", "Color::RED" has 10 characters, more than 7, so 7 are cut and "RED" is
    // looked up. "Color::" alone is not longer than 7 and stays whole, as does a name qualified by
    // another type.
    if (name.size() > enumType.size() + 2 && name.starts_with(enumType) && name.substr(enumType.size(), 2) == "::") {
        name.remove_prefix(enumType.size() + 2);
    }
    return words->find(name);
}

// Returns the constant table's cell for this text, adding one only when neither index knows it. A
// new cell is entered in constIndex, so the next use of the same text shares it.
std::uint16_t ParameterWords::liftStringLiteral(std::string_view text, LinearProgram& program) {
    // A text spelled like a mandatory constant is not answered by name, because the entry under
    // that name need not be a cell holding this text. The search goes on by value instead.
    if (const auto at = position(program.constIndex, text); at && !m_state.schema.isMandatoryConst(text)) {
        return offsetWord(CONST_BASE, *at);
    }
    if (const auto at = m_state.constValueIndex.find(text); at != m_state.constValueIndex.end()) {
        return offsetWord(CONST_BASE, at->second);
    }
    const std::string name(text);
    Variable cell{VarType::String, {}};
    auto encoded = encodeVariableValue(name, "string");
    if (encoded.isOk()) cell.value = std::move(encoded.value());
    // The position is taken before the push, so it is the index of the new cell.
    const std::size_t cellPosition = program.consts.size();
    program.consts.push_back(std::move(cell));
    m_state.positions.set(program.constIndex, name, static_cast<std::uint16_t>(cellPosition));
    return offsetWord(CONST_BASE, cellPosition);
}

// Cells are shared by value, not by spelling: the key is the decimal text, so 0x10 and 16 both use
// the key "16". The cell holds the 32-bit pattern, 0xFFFFFFFF for -1.
std::uint16_t ParameterWords::liftIntLiteral(std::int32_t value, LinearProgram& program) {
    const std::string key = std::to_string(value);
    if (const auto at = position(program.globalIndex, key)) return offsetWord(GLOBAL_BASE, *at);
    Variable cell{VarType::Int, {}};
    writeU32(cell.value, static_cast<std::uint32_t>(value));
    const std::size_t cellPosition = program.globals.size();
    program.globals.push_back(std::move(cell));
    m_state.positions.set(program.globalIndex, key, static_cast<std::uint16_t>(cellPosition));
    return offsetWord(GLOBAL_BASE, cellPosition);
}

// The key is made from the parsed number, so "1.5" and "1.50" end in one cell. The cell holds the
// float's bits unchanged: 1.0 is written as 0x3F800000, not as the integer 1.
std::uint16_t ParameterWords::liftFloatLiteral(float value, LinearProgram& program) {
    const std::string key = floatKey(value);
    if (const auto at = position(program.globalIndex, key)) return offsetWord(GLOBAL_BASE, *at);
    Variable cell{VarType::Float, {}};
    writeU32(cell.value, std::bit_cast<std::uint32_t>(value));
    const std::size_t cellPosition = program.globals.size();
    program.globals.push_back(std::move(cell));
    m_state.positions.set(program.globalIndex, key, static_cast<std::uint16_t>(cellPosition));
    return offsetWord(GLOBAL_BASE, cellPosition);
}

std::vector<std::uint16_t> ParameterWords::encodeParam(const std::string& value, LinearProgram& program,
                                                       const SymbolTable& symbols) {
    return encodeParam(value, program, symbols, std::string(), std::string());
}

std::vector<std::uint16_t> ParameterWords::encodeParam(const std::string& value, LinearProgram& program,
                                                       const SymbolTable& symbols, const std::string& blockName,
                                                       const std::string& fieldName) {
    // Stays null when the field name is empty or the schema knows no such block or field; the
    // value is then encoded by its spelling alone.
    const schema::ParamDef* def = nullptr;
    if (const schema::BlockDef* block = fieldName.empty() ? nullptr : m_state.schema.block(blockName)) {
        if (auto field = block->fields.find(fieldName); field != block->fields.end()) def = &field->second;
    }
    std::vector<std::uint16_t> words;
    appendWords(words, value, FieldKind::of(def), program, symbols);
    return words;
}

// A quoted text or a scalar appends exactly one word, while a list appends one per item it can
// write, and none when empty. Lists do not nest: items are handled here and never come back
// through this method.
void ParameterWords::appendWords(std::vector<std::uint16_t>& out, std::string_view value, const FieldKind& kind,
                                 LinearProgram& program, const SymbolTable& symbols) {
    const schema::ParamDef* def = kind.def;
    // Quotes are tested before anything else, so a quoted text that looks like a list, a reference
    // or a number is still a string, whatever the field's kind.
    if (const QuotedText unquoted{value}) {
        out.push_back(liftStringLiteral(*unquoted, program));
        return;
    }

    if (value.size() >= 2 && value.front() == '[' && value.back() == ']') {
        // Items between commas; an empty list, or a comma at the very end, adds no item.
        const std::string_view inner = value.substr(1, value.size() - 2);
        std::size_t start = 0;
        // For "[$a,$b,]" the inner text has 6 characters: the items start at 0 and 3, then `start`
        // is 6 and the loop ends with two. In "[$a,,$b]" the middle item is empty but still counts
        // in `k`.
        for (std::size_t k = 0; start < inner.size(); ++k) {
            const std::size_t comma = inner.find(',', start);
            const std::size_t end = comma == std::string_view::npos ? inner.size() : comma;
            const std::string_view item = inner.substr(start, end - start);
            start = end + 1;
            if (def && !def->tupleItems.empty()) {
                // The item descriptions repeat over a longer list: with two of them, items 0 to 4
                // use descriptions 0, 1, 0, 1, 0.
                const schema::ParamDef& itemDef = def->tupleItems[k % def->tupleItems.size()];
                if (itemDef.type == "enum" && itemDef.enumType) {
                    if (auto id = encodeEnumValue(item, *itemDef.enumType)) {
                        out.push_back(*id);
                    } else {
                        report("Invalid tuple enum: " + std::string(item));
                        // The 0 holds the item's place, so later items still line up with their
                        // descriptions.
                        out.push_back(0);
                    }
                } else if (itemDef.type == "value" && !itemDef.acceptsRef()) {
                    out.push_back(inlineWord(item));
                } else {
                    // Items of the remaining types must be references; one without a sigil is
                    // reported there and becomes 0.
                    out.push_back(referenceWord(item, program, symbols));
                }
            } else if (!item.empty() && isSigil(item[0])) {
                out.push_back(referenceWord(item, program, symbols));
            } else {
                // The image has no word for it; leaving it out would shift every later item.
                report("list item '" + std::string(item) + "' is not a reference and cannot be written");
            }
        }
        return;
    }
    out.push_back(scalarWord(value, kind, program, symbols));
}

// Tries the readings from most to least specific and returns the first that fits: a sigil, then
// the field's kind, then a number. String and inline kinds always return from their branch; table
// and enum kinds fall through to the number when nothing matches. A failure is reported and gives
// 0, so there is always one word.
std::uint16_t ParameterWords::scalarWord(std::string_view value, const FieldKind& kind, LinearProgram& program,
                                         const SymbolTable& symbols) {
    if (!value.empty() && isSigil(value[0])) return referenceWord(value, program, symbols);

    if (kind.def) {
        if (kind.string) {
            const auto at = position(program.globalIndex, value);
            // A hit in the global table is not enough, because that table also holds lifted
            // numbers under their text. A string field with the value 5 must not receive the
            // integer cell keyed "5", so the name has to be a string global as well.
            if (at && m_state.stringGlobals.count(value)) return offsetWord(GLOBAL_BASE, *at);
            return liftStringLiteral(value, program);
        }
        if (kind.inlineValue) return inlineWord(value);
        if (kind.tableValue) {
            // Table positions first: a symbol's index counts declarations, which the sorted
            // tables do not follow, so it names the right cell only when nothing else does.
            if (const auto at = position(program.globalIndex, value)) return offsetWord(GLOBAL_BASE, *at);
            if (const auto at = position(program.constIndex, value)) return offsetWord(CONST_BASE, *at);
            if (const Symbol* symbol = symbols.find(value);
                symbol && (symbol->type == SymbolType::Const || symbol->type == SymbolType::Global)) {
                if (symbol->index >= MAX_TABLE_CELLS) {
                    report("'" + std::string(value) + "' has index " + std::to_string(symbol->index) +
                           ", beyond the device numbers of its kind");
                    return 0;
                }
                return offsetWord(symbol->type == SymbolType::Const ? CONST_BASE : GLOBAL_BASE, symbol->index);
            }
        }
        if (kind.enumValue) {
            // A miss is not an error yet: a plain number such as 3 in an enum field goes on and
            // gets an integer cell.
            if (auto id = encodeEnumValue(value, *kind.def->enumType)) return *id;
        }
    }

    // Only a dot makes a number a float, so "1e5" is handed to the integer parser.
    if (value.find('.') == std::string_view::npos) {
        // The text is looked up as written before it is parsed, so the bare name of a global is
        // answered here and never reaches the parser.
        if (const auto at = position(program.globalIndex, value)) return offsetWord(GLOBAL_BASE, *at);
        // Among texts without a dot, an empty one and one starting with '+' count as strings: "+5"
        // gets a string cell, "-5" an integer one.
        if (value.empty() || value[0] == '+') return liftStringLiteral(value, program);
        auto number = parseIntString(value);
        if (!number.isOk()) {
            report(number.error());
            return 0;
        }
        // Hexadecimal text spells the cell's bits, so it may use all 32 of them.
        const bool hex = value.size() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
        if (number.value() < INT32_MIN || number.value() > (hex ? std::int64_t{UINT32_MAX} : std::int64_t{INT32_MAX})) {
            report("number " + std::string(value) + " does not fit 32 bits");
            return 0;
        }
        // Passing through the unsigned type keeps the bit pattern: 0xFFFFFFFF becomes -1 and
        // shares its cell. The same number in decimal, 4294967295, was rejected above.
        return liftIntLiteral(static_cast<std::int32_t>(static_cast<std::uint32_t>(number.value())), program);
    }
    // The C library reads up to a terminating zero.
    const std::string text(value);
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would look like a failure here.
    errno = 0;
    const float number = std::strtof(begin, &end);
    if (end == begin || errno == ERANGE) {
        report("'" + text + "' is not a float number");
        return 0;
    }
    return liftFloatLiteral(number, program);
}

// Works in two stages: first it settles the order of the parameters as indices into the map, then
// it encodes them in that order. With no schema entry for the event, the order is simply that of
// the map.
std::vector<std::uint16_t> ParameterWords::encodeTriggerParams(const cfg::Trigger& trigger, LinearProgram& program,
                                                               const SymbolTable& symbols) {
    const schema::TriggerDef* def = m_state.schema.trigger(trigger.event);
    const cfg::ParamTexts& params = trigger.params;
    // Entries by their place in the parameter map.
    std::vector<std::size_t>& entries = m_triggerEntries;
    entries.clear();
    // Whether each entry is already in `entries`.
    std::vector<char>& placed = m_triggerPlaced;
    placed.assign(params.size(), 0);
    // Ignores an entry that already has a place, which lets the passes below overlap without
    // writing a parameter twice.
    auto place = [&](std::size_t entry) {
        if (!placed[entry]) entries.push_back(entry);
        placed[entry] = 1;
    };
    if (def) {
        for (const std::string& field : def->fieldOrder) {
            const auto found = params.find(field);
            if (found != params.end()) place(static_cast<std::size_t>(found - params.begin()));
        }
        if (def->variadicField) {
            std::vector<std::pair<int, std::size_t>>& repeated = m_triggerRepeated;
            repeated.clear();
            for (std::size_t entry = 0; entry < params.size(); ++entry) {
                if (placed[entry]) continue;
                const std::string name(params.begin()[entry].first);
                const int index = schema::getVariadicIndex(name, def->variadicField->prefix);
                // Names that are not numbered from 1 upwards are left for the last pass.
                if (index >= 1) repeated.emplace_back(index, entry);
            }
            // Names are unique and in order in the map, so its places order them.
            std::sort(repeated.begin(), repeated.end());
            for (const auto& [index, entry] : repeated) place(entry);
        }
    }
    // Picks up whatever the schema does not name, so no parameter is dropped.
    for (std::size_t entry = 0; entry < params.size(); ++entry) place(entry);

    std::vector<std::uint16_t> words;
    for (const std::size_t entry : entries) {
        const auto [nameText, value] = params.begin()[static_cast<std::ptrdiff_t>(entry)];
        // The schema's tables are keyed by std::string.
        const std::string name(nameText);
        // Set before the value is encoded, so that a report made on the way carries this
        // parameter's name.
        m_state.diagnostics.context.part = nameText;
        m_state.diagnostics.context.partKind = "trigger parameter";
        const schema::ParamDef* field = nullptr;
        if (def) {
            if (auto it = def->fields.find(name); it != def->fields.end()) field = &it->second;
        }
        bool referenceLike = false;
        if (field) {
            referenceLike = field->type == "ref" || field->type == "string";
        } else if (def && def->variadicField) {
            // A repeated parameter has no entry of its own in `fields`, so its type comes from the
            // variadic description.
            referenceLike = def->variadicField->param.type == "ref" &&
                            schema::getVariadicIndex(name, def->variadicField->prefix) >= 1;
        }

        if (const QuotedText unquoted{value}) {
            words.push_back(liftStringLiteral(*unquoted, program));
        } else if (field && field->type == "enum" && field->enumType) {
            if (auto id = encodeEnumValue(value, *field->enumType)) {
                words.push_back(*id);
            } else {
                // Stricter than scalarWord: an unknown value is not tried as a number here.
                report("Unknown trigger enum value: " + std::string(value));
                words.push_back(0);
            }
        } else if (field && field->type == "value" && !acceptsRefWord(*field)) {
            words.push_back(inlineWord(value));
        } else if (referenceLike && !value.empty() && !isSigil(value[0]) && value[0] != '[') {
            const auto at = position(program.globalIndex, value);
            // A ref field takes any entry of the global table, but a string field only a string
            // global, for the same reason as in scalarWord. Otherwise the bare word becomes a
            // string literal.
            if (!at || (field && field->type == "string" && !m_state.stringGlobals.count(value))) {
                words.push_back(liftStringLiteral(value, program));
            } else {
                words.push_back(offsetWord(GLOBAL_BASE, *at));
            }
        } else {
            // Takes sigiled references, lists, empty text and fields of other types. No field
            // description is passed on, so list items must carry sigils, and an empty list adds no
            // word: the number of words can differ from the number of parameters.
            appendWords(words, value, FieldKind::of(nullptr), program, symbols);
        }
    }
    m_state.diagnostics.context.partKind = nullptr;
    return words;
}

}  // namespace stvcc::adapters
