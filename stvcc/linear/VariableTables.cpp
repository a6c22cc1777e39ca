// The constant and global tables of the linear program: their order, their cells and their size.
#include "stvcc/linear/VariableTables.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <deque>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "stvcc/VariableNameOrder.h"
#include "stvcc/linear/CellEncoding.h"
#include "stvcc/linear/LiteralCollection.h"

namespace stvcc::adapters {

using linear::LinearProgram;
using linear::Variable;
using linear::VarType;
using linear::MAX_TABLE_CELLS;

namespace {

// Stable sort in variable-name order of each item's key, every key folded once.
template <typename T, typename KeyOf>
void sortByVariableName(std::vector<T>& items, KeyOf keyOf) {
    // The index beside each key leads back to its item once the keys are sorted.
    std::vector<std::pair<std::u16string, std::size_t>> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) keys.emplace_back(variableNameKey(keyOf(items[i])), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    // The indices are a permutation, so each item is moved from exactly once.
    for (const auto& key : keys) sorted.push_back(std::move(items[key.second]));
    items = std::move(sorted);
}

// The cell of a numeric literal key: integer keys hold an Int, every other key (six-digit float
// texts, exponent forms included) a Float read back from the key.
std::optional<Variable> literalCell(const std::string& key) {
    // Integer keys must fit a signed 32-bit cell: 2147483647 is kept, while 2147483648 gives no
    // cell and build() reports it.
    if (const auto read = readWholeDecimal(key)) {
        const std::int64_t integer = *read;
        if (integer < std::numeric_limits<std::int32_t>::min() || integer > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
        Variable cell{VarType::Int, {}};
        writeU32(cell.value, static_cast<std::uint32_t>(static_cast<std::int32_t>(integer)));
        return cell;
    }
    // The float is stored by its bit pattern, so 1.5 becomes 0x3FC00000.
    Variable cell{VarType::Float, {}};
    const float value = std::strtof(key.c_str(), nullptr);
    writeU32(cell.value, std::bit_cast<std::uint32_t>(value));
    return cell;
}

}  // namespace

// The constant entries are collected once and used for both the index and the cells, which keeps
// position j in the index equal to cell j. A global's position is the size of program.globals just
// before its cell is appended, so index entry and append must stay together.
void VariableTables::build(const cfg::Graph& graph, const std::set<std::string>& numbers, LinearProgram& program) {
    const std::vector<SortedConstEntry> constEntries = collectAndSortConstants(graph);
    buildConstantIndices(constEntries, program.constIndex);
    for (const GlobalEntry& entry : orderGlobals(graph, numbers)) {
        if (!entry.isLiteral) {
            if (entry.var != nullptr) appendUserGlobal(entry.name, *entry.var, program);
            continue;
        }
        auto cell = literalCell(entry.name);
        if (!cell) {
            m_state.diagnostics.report("numeric literal " + entry.name + " does not fit 32 bits");
            // A zero cell still takes the place, so the key has a position and the table stays in
            // step with its index.
            cell = Variable{VarType::Int, {0, 0, 0, 0}};
        }
        m_state.positions.set(program.globalIndex, entry.name, static_cast<std::uint16_t>(program.globals.size()));
        program.globals.push_back(std::move(*cell));
    }
    program.consts = convertConstants(constEntries);
    checkTableSizes(program);
}

// Gathers declared constants, then scripts, then mandatory names not taken yet, then pooled
// literals whose text no declared string constant holds. The order of gathering decides who keeps
// a name, and it also breaks ties in the final stable sort.
std::vector<VariableTables::SortedConstEntry> VariableTables::collectAndSortConstants(const cfg::Graph& graph) const {
    const SchemaLookup& schema = m_state.schema;
    std::vector<SortedConstEntry> entries;
    entries.reserve(graph.consts.size() + graph.scripts.size() + schema.mandatoryConsts().size() +
                    m_state.stringLiterals.size());
    // Views of the names and text values taken so far: the texts live in the graph, the schema,
    // the literal set or `madeNames`, all of which outlive the call.
    std::unordered_set<std::string_view> names(entries.capacity());
    std::unordered_set<std::string_view> values;
    std::deque<std::string> madeNames;

    std::vector<const cfg::ConstDef*> declared;
    declared.reserve(graph.consts.size());
    for (const auto& [name, def] : graph.consts) declared.push_back(&def);
    // Constants without a declaration index come first in the order the graph gives them, then the
    // others by index: indices 2, none, 0 end up as none, 0, 2.
    std::stable_sort(declared.begin(), declared.end(), [](const cfg::ConstDef* a, const cfg::ConstDef* b) {
        if (!a->declIndex || !b->declIndex) return !a->declIndex && b->declIndex;
        return *a->declIndex < *b->declIndex;
    });
    for (const cfg::ConstDef* def : declared) {
        // A mandatory constant sorts by its own name. Another one sorts by its source name, or by
        // its value when it has none.
        const std::string sortKey =
            schema.isMandatoryConst(def->name) ? def->name : def->sourceName.value_or(def->value);
        entries.push_back({def->name, sortKey, def->value, def->type});
        names.insert(def->name);
        // Only a text cell can stand for a quoted literal; a number's value text is no text.
        if (def->type == "string") values.insert(def->value);
    }
    for (const auto& [name, script] : graph.scripts) {
        entries.push_back({name, script.sourceName.value_or(name), script.code, "script"});
        names.insert(name);
    }
    for (const std::string& mandatory : schema.mandatoryConsts()) {
        // A declared constant or a script of that name takes the place of the default.
        if (names.count(mandatory)) continue;
        std::string value;
        if (schema.schema()) {
            // A mandatory constant the schema gives no default for keeps an empty text.
            const auto& defaults = schema.schema()->twsCompat.mandatoryStringDefaults;
            if (auto it = defaults.find(mandatory); it != defaults.end()) value = it->second;
        }
        entries.push_back({mandatory, mandatory, value, "string"});
        names.insert(mandatory);
    }
    for (const std::string& literal : m_state.stringLiterals) {
        // A literal equal to a declared string constant's value shares that constant's cell.
        if (values.count(literal)) continue;
        // A literal is named by its own text. If "abc" is taken it becomes "__literal_abc", and
        // the prefix is added again until the name is free. The deque leaves earlier strings in
        // place as it grows, so views of them in `names` stay valid.
        std::string_view name = literal;
        while (names.count(name)) name = madeNames.emplace_back("__literal_" + std::string(name));
        entries.push_back({std::string(name), literal, literal, "string"});
        names.insert(name);
        values.insert(literal);
    }
    sortByVariableName(entries, [](const SortedConstEntry& e) -> const std::string& { return e.sortKey; });
    return entries;
}

// Fills two look-ups from the sorted entries: name to position, and text to position for string
// cells. When two string cells hold the same text, the later position wins.
void VariableTables::buildConstantIndices(const std::vector<SortedConstEntry>& entries, IndexMap& constIndex) {
    m_state.constValueIndex.clear();
    for (std::size_t j = 0; j < entries.size(); ++j) {
        // Positions past the 16-bit range are refused by checkTableSizes before any word is used.
        const auto position = static_cast<std::uint16_t>(j);
        m_state.positions.set(constIndex, entries[j].name, position);
        if (entries[j].type == "string") m_state.constValueIndex.insert_or_assign(entries[j].value, position);
    }
}

std::vector<Variable> VariableTables::convertConstants(const std::vector<SortedConstEntry>& entries) {
    std::vector<Variable> cells;
    for (const auto& entry : entries) {
        Variable cell{varTypeFromText(entry.type), {}};
        // A compiled script's image becomes the cell value as it is. A script without one falls
        // through to the encoder with its source text.
        if (entry.type == "script" && m_compiledScripts) {
            if (auto it = m_compiledScripts->find(entry.name); it != m_compiledScripts->end()) {
                cell.value = it->second;
                cells.push_back(std::move(cell));
                continue;
            }
        }
        auto encoded = encodeVariableValue(entry.value, entry.type);
        if (encoded.isOk()) {
            cell.value = std::move(encoded.value());
        } else {
            // After a report the cell is still appended, because leaving it out would shift the
            // cells behind it away from their indices.
            m_state.diagnostics.report("constant '" + entry.name + "': " + encoded.error());
        }
        cells.push_back(std::move(cell));
    }
    return cells;
}

std::vector<VariableTables::GlobalEntry> VariableTables::orderGlobals(const cfg::Graph& graph) const {
    // Collects the numeric keys first and then takes the same ordering path as the overload that
    // is given them.
    std::set<std::string> numbers;
    LiteralCollection(m_state).collectLiftedLiterals(graph, numbers);
    return orderGlobals(graph, numbers);
}

std::vector<VariableTables::GlobalEntry> VariableTables::orderGlobals(const cfg::Graph& graph,
                                                                      const std::set<std::string>& numbers) const {
    // A literal sorts by its key, a global by its source name when it has one.
    std::vector<std::pair<GlobalEntry, std::string_view>> keyed;
    // The sort names are views into `numbers` and the graph, not into the copied entries, so
    // moving the entries later does not disturb them.
    keyed.reserve(numbers.size() + graph.vars.size());
    for (const std::string& key : numbers) keyed.emplace_back(GlobalEntry{key, true}, key);
    for (const auto& [name, var] : graph.vars) {
        keyed.emplace_back(GlobalEntry{name, false, &var}, var.sourceName ? std::string_view(*var.sourceName) : name);
    }
    std::vector<std::pair<std::u16string, std::size_t>> keys;
    keys.reserve(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) keys.emplace_back(variableNameKey(keyed[i].second), i);
    // Literals were added first, so a literal stands before a global whose folded key is equal.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<GlobalEntry> order;
    order.reserve(keyed.size());
    for (const auto& key : keys) order.push_back(std::move(keyed[key.second].first));
    return order;
}

void VariableTables::appendUserGlobal(const std::string& name, const cfg::VarDef& var, LinearProgram& program) {
    Variable cell{varTypeFromText(var.type), {}};
    // A global without an initial value, or with one that cannot be encoded, still gets its typed
    // cell and its position.
    if (var.init) {
        auto encoded = encodeVariableValue(*var.init, var.type);
        if (encoded.isOk()) {
            cell.value = std::move(encoded.value());
        } else {
            m_state.diagnostics.report("global '" + name + "': " + encoded.error());
        }
    }
    m_state.positions.set(program.globalIndex, name, static_cast<std::uint16_t>(program.globals.size()));
    program.globals.push_back(std::move(cell));
}

void VariableTables::checkTableSizes(const LinearProgram& program) {
    // A table of exactly MAX_TABLE_CELLS passes. Positions were cut to 16 bits when they were
    // entered, so this report is what exposes a table that is too long.
    for (const auto& [table, cells] : {std::pair{"constant", program.consts.size()}, {"global", program.globals.size()}}) {
        if (cells > MAX_TABLE_CELLS) m_state.diagnostics.list.push_back(ast::tooManyTableCells(table, cells));
    }
}

}  // namespace stvcc::adapters
