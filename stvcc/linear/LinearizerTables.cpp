// Constant and global tables of the linear program.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <deque>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "stvcc/VariableNameOrder.h"
#include "stvcc/linear/CellEncoding.h"
#include "stvcc/linear/Linearizer.h"

namespace stvcc::adapters {

using linear::LinearProgram;
using linear::Variable;
using linear::VarType;
using linear::MAX_TABLE_CELLS;
using linear::LINEARIZER_ERROR;
using linear::CompiledScripts;

// Lays out the constant and global tables, then has the chains made against them. Constants and
// globals are gathered, sorted by folded variable name and given their place in that order as
// position; the cells are then appended in the same order, so position and cell agree. While a
// program is being built, `m_tables` points at it and mirrors its two indexes for lookup. Problems
// are reported into `m_diagnostics` and work goes on to the next checkpoint, where a list that is
// not empty refuses the program.
Linearizer::Linearizer(const schema::Schema* schema, const CompiledScripts* compiledScripts)
    : m_schema(schema), m_compiledScripts(compiledScripts) {
    // Without a schema there is no index to build, and the bases keep their initial values.
    if (!m_schema) return;
    m_schemaIndex.emplace(*m_schema);
    m_localConstBase = base("localConst", linear::LOCAL_CONST_BASE);
    m_globalBase = base("global", linear::GLOBAL_BASE);
    m_constBase = base("const", linear::CONST_BASE);
}

std::optional<std::uint16_t> Linearizer::position(const IndexMap& table, std::string_view key) const {
    if (m_tables.program != nullptr) {
        // The table is recognised by its address, not its content: the running program's own two
        // indexes go to their mirrors, and another map, such as one filled by
        // `buildConstVarIndex`, is searched directly.
        const auto* hashed = &table == &m_tables.program->globalIndex  ? &m_tables.globals
                             : &table == &m_tables.program->constIndex ? &m_tables.consts
                                                                       : nullptr;
        if (hashed != nullptr) return hashed->find(key);
    }
    const auto found = table.find(std::string(key));
    if (found == table.end()) return std::nullopt;
    return found->second;
}

void Linearizer::setPosition(IndexMap& table, const std::string& key, std::uint16_t position) {
    // A name set twice keeps the later position. The mirror is handed the key stored in the map,
    // not the caller's string, so the text it receives lasts as long as the table entry.
    const auto entry = table.insert_or_assign(key, position).first;
    if (m_tables.program == nullptr) return;
    if (&table == &m_tables.program->globalIndex) m_tables.globals.set(entry->first, position);
    if (&table == &m_tables.program->constIndex) m_tables.consts.set(entry->first, position);
}

namespace {

// Stable sort in variable-name order of each item's key, every key folded once.
template <typename T, typename KeyOf>
void sortByVariableName(std::vector<T>& items, KeyOf keyOf) {
    // Folding a name once per item and sorting the folded keys with their original indexes avoids
    // folding again in each comparison.
    std::vector<std::pair<std::u16string, std::size_t>> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) keys.emplace_back(variableNameKey(keyOf(items[i])), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    // An index occurs once in `keys`, so no item is moved from twice.
    for (const auto& key : keys) sorted.push_back(std::move(items[key.second]));
    items = std::move(sorted);
}

}  // namespace

bool Linearizer::isMandatoryConst(const std::string& name) const { return isMandatory(name); }

// Compares exact names, unlike the table sort, which works on folded ones.
bool Linearizer::isMandatory(std::string_view name) const {
    const auto& list = schema::mandatoryConsts(m_schema);
    return std::find(list.begin(), list.end(), name) != list.end();
}

const std::vector<std::string>& Linearizer::getMandatoryConsts() const {
    return schema::mandatoryConsts(m_schema);
}

// Gathers cells in four rounds: declared constants, scripts, missing mandatory constants, then
// pooled literals. The order matters twice: later rounds skip what earlier ones supplied, and the
// stable sort at the end keeps it for entries whose folded keys are equal.
std::vector<Linearizer::SortedConstEntry> Linearizer::collectAndSortConstants(const cfg::Graph& graph) const {
    std::vector<SortedConstEntry> entries;
    entries.reserve(graph.consts.size() + graph.scripts.size() + getMandatoryConsts().size() + m_stringLiterals.size());
    // Views of the names and text values taken so far: the texts live in the graph, the schema,
    // the literal set or `madeNames`, all of which outlive the call.
    std::unordered_set<std::string_view> names(entries.capacity());
    std::unordered_set<std::string_view> values;
    std::deque<std::string> madeNames;

    std::vector<const cfg::ConstDef*> declared;
    declared.reserve(graph.consts.size());
    for (const auto& [name, def] : graph.consts) declared.push_back(&def);
    // Constants without a declaration index come first and keep the map's order among themselves;
    // the others follow by index. With indexes 2, none, 0 the result is none, 0, 2.
    std::stable_sort(declared.begin(), declared.end(), [](const cfg::ConstDef* a, const cfg::ConstDef* b) {
        if (!a->declIndex || !b->declIndex) return !a->declIndex && b->declIndex;
        return *a->declIndex < *b->declIndex;
    });
    for (const cfg::ConstDef* def : declared) {
        // A mandatory constant sorts by its own name even if it has a source name; another one
        // without a source name sorts by its value text.
        const std::string sortKey = isMandatoryConst(def->name) ? def->name : def->sourceName.value_or(def->value);
        entries.push_back({def->name, sortKey, def->value, def->type});
        names.insert(def->name);
        // Only a text cell can stand for a quoted literal; a number's value text is no text.
        if (def->type == "string") values.insert(def->value);
    }
    for (const auto& [name, script] : graph.scripts) {
        entries.push_back({name, script.sourceName.value_or(name), script.code, "script"});
        names.insert(name);
    }
    for (const std::string& mandatory : getMandatoryConsts()) {
        // A declaration or script of that name takes the place of the default. A mandatory
        // constant with no default in the schema gets an empty string.
        if (names.count(mandatory)) continue;
        std::string value;
        if (m_schema) {
            const auto& defaults = m_schema->twsCompat.mandatoryStringDefaults;
            if (auto it = defaults.find(mandatory); it != defaults.end()) value = it->second;
        }
        entries.push_back({mandatory, mandatory, value, "string"});
        names.insert(mandatory);
    }
    for (const std::string& literal : m_stringLiterals) {
        // A literal equal to a declared string constant needs no cell of its own: its text is
        // found through `m_constValueIndex`.
        if (values.count(literal)) continue;
        // The cell is named after its text unless that name is taken; with a constant `foo`
        // present, the literal "foo" becomes `__literal_foo`, and the prefix is added again while
        // the result is taken too. `madeNames` is a deque because growing it at the end leaves the
        // viewed strings where they are.
        std::string_view name = literal;
        while (names.count(name)) name = madeNames.emplace_back("__literal_" + std::string(name));
        entries.push_back({std::string(name), literal, literal, "string"});
        names.insert(name);
        values.insert(literal);
    }
    sortByVariableName(entries, [](const SortedConstEntry& e) -> const std::string& { return e.sortKey; });
    return entries;
}

// The position is the index in `entries`, so `convertConstants` must be given the same list in the
// same order.
void Linearizer::buildConstantIndices(const std::vector<SortedConstEntry>& entries, IndexMap& constIndex) {
    m_constValueIndex.clear();
    for (std::size_t j = 0; j < entries.size(); ++j) {
        // Positions past the 16-bit range are refused by checkTableSizes before any word is used.
        const auto position = static_cast<std::uint16_t>(j);
        setPosition(constIndex, entries[j].name, position);
        // When two string cells hold the same text, the later position wins: equal texts at 2 and
        // 5 resolve to 5.
        if (entries[j].type == "string") m_constValueIndex.insert_or_assign(entries[j].value, position);
    }
}

std::vector<Variable> Linearizer::convertConstants(const std::vector<SortedConstEntry>& entries) {
    std::vector<Variable> cells;
    for (const auto& entry : entries) {
        Variable cell{varTypeFromText(entry.type), {}};
        // A compiled script supplies its cell as is. A script with no compiled form falls through
        // and is encoded from its source text.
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
            // The empty cell is still appended below, so the cells after it stay at the positions
            // already handed out.
            report("constant '" + entry.name + "': " + encoded.error());
        }
        cells.push_back(std::move(cell));
    }
    return cells;
}

// Collects the numeric literals itself, for callers that only want positions; a full run passes in
// the set it has already gathered.
std::vector<Linearizer::GlobalEntry> Linearizer::orderGlobals(const cfg::Graph& graph) const {
    std::set<std::string> numbers;
    collectLiftedLiterals(graph, numbers);
    return orderGlobals(graph, numbers);
}

std::vector<Linearizer::GlobalEntry> Linearizer::orderGlobals(const cfg::Graph& graph,
                                                              const std::set<std::string>& numbers) const {
    // A literal sorts by its key, a global by its source name when it has one.
    std::vector<std::pair<GlobalEntry, std::string_view>> keyed;
    keyed.reserve(numbers.size() + graph.vars.size());
    // The views refer to `numbers` and `graph`, not to the entries, so moving an entry later does
    // not touch its key. Literals are added first and thus precede a global with an equal folded
    // key.
    for (const std::string& key : numbers) keyed.emplace_back(GlobalEntry{key, true}, key);
    for (const auto& [name, var] : graph.vars) {
        keyed.emplace_back(GlobalEntry{name, false, &var}, var.sourceName ? std::string_view(*var.sourceName) : name);
    }
    std::vector<std::pair<std::u16string, std::size_t>> keys;
    keys.reserve(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) keys.emplace_back(variableNameKey(keyed[i].second), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<GlobalEntry> order;
    order.reserve(keyed.size());
    for (const auto& key : keys) order.push_back(std::move(keyed[key.second].first));
    return order;
}

void Linearizer::appendUserGlobal(const cfg::Graph& graph, const std::string& name, LinearProgram& program) {
    if (const auto it = graph.vars.find(name); it != graph.vars.end()) appendUserGlobal(name, it->second, program);
}

void Linearizer::appendUserGlobal(const std::string& name, const cfg::VarDef& var, LinearProgram& program) {
    Variable cell{varTypeFromText(var.type), {}};
    // A global without an initial value keeps an empty cell value and is no error.
    if (var.init) {
        auto encoded = encodeVariableValue(*var.init, var.type);
        if (encoded.isOk()) {
            cell.value = std::move(encoded.value());
        } else {
            report("global '" + name + "': " + encoded.error());
        }
    }
    // Taken before the append, when the size equals the index the new cell will get: with three
    // cells present, the position is 3.
    setPosition(program.globalIndex, name, static_cast<std::uint16_t>(program.globals.size()));
    program.globals.push_back(std::move(cell));
}

namespace {

// The cell of a numeric literal key: integer keys hold an Int, every other key (six-digit float
// texts, exponent forms included) a Float read back from the key.
std::optional<Variable> literalCell(const std::string& key) {
    // Key "7" gives an Int cell and "0.500000" a Float cell with the bits 0x3F000000. Hexadecimal
    // texts arrive here already rewritten as signed decimals, so 0xFFFFFFFF is the key "-1".
    if (const auto read = readWholeDecimal(key)) {
        const std::int64_t integer = *read;
        // "2147483647" still fits; "2147483648" yields no cell, and the caller reports it.
        if (integer < std::numeric_limits<std::int32_t>::min() || integer > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
        Variable cell{VarType::Int, {}};
        // Narrowing to the signed type and then reinterpreting keeps the two's complement bits, so
        // -1 is written as 0xFFFFFFFF.
        writeU32(cell.value, static_cast<std::uint32_t>(static_cast<std::int32_t>(integer)));
        return cell;
    }
    Variable cell{VarType::Float, {}};
    const float value = std::strtof(key.c_str(), nullptr);
    writeU32(cell.value, std::bit_cast<std::uint32_t>(value));
    return cell;
}

}  // namespace

void Linearizer::checkTableSizes(const LinearProgram& program) {
    for (const auto& [table, cells] : {std::pair{"constant", program.consts.size()}, {"global", program.globals.size()}}) {
        // A table of exactly MAX_TABLE_CELLS passes. The diagnostic is added directly, without
        // chain or step, because it concerns the whole table.
        if (cells > MAX_TABLE_CELLS) m_diagnostics.push_back(ast::tooManyTableCells(table, cells));
    }
}

// The temporary instance has no program attached. The indexes match those of a full run because
// both number the same sorted order from 0.
IndexMap Linearizer::buildGlobalVarIndex(const cfg::Graph& graph, const schema::Schema* schema) {
    Linearizer linearizer(schema, nullptr);
    IndexMap index;
    const auto order = linearizer.orderGlobals(graph);
    for (std::size_t i = 0; i < order.size(); ++i) index[order[i].name] = static_cast<std::uint16_t>(i);
    return index;
}

IndexMap Linearizer::buildConstVarIndex(const cfg::Graph& graph, const schema::Schema* schema) {
    Linearizer linearizer(schema, nullptr);
    // Fills the literal pool that `collectAndSortConstants` reads; without it, the pooled literals
    // would be absent and the positions after them would shift.
    linearizer.preCollectStringLiterals(graph);
    IndexMap index;
    linearizer.buildConstantIndices(linearizer.collectAndSortConstants(graph), index);
    return index;
}

Result<LinearProgram, Diagnostics> Linearizer::linearize(const cfg::Graph& graph, const SymbolTable& symbols) {
    return linearizeGraph(graph, symbols, nullptr);
}

// Inside this function the graph is an lvalue, so it is read through a const reference while its
// chains are emptied through the pointer.
Result<LinearProgram, Diagnostics> Linearizer::linearize(cfg::Graph&& graph, const SymbolTable& symbols) {
    return linearizeGraph(graph, symbols, &graph.chains);
}

Result<LinearProgram, Diagnostics> Linearizer::linearizeGraph(const cfg::Graph& graph, const SymbolTable& symbols,
                                                             std::vector<cfg::ChainGraph>* release) {
    m_diagnostics.clear();
    m_context = {};
    m_node = nullptr;
    LinearProgram program;
    // Points at a local, so it must be reset on both ways out, before `program` is moved or
    // destroyed.
    m_tables = TableIndex{&program, {}, {}};
    if (graph.version < 0 || graph.version > 0xFFFF) {
        report("program version " + std::to_string(graph.version) + " does not fit the image's 16-bit field");
    }
    program.version = static_cast<std::uint16_t>(graph.version);

    // Sets up the string globals that the next collection consults when it decides whether a plain
    // text is a name or a literal.
    resetStringPools(graph);
    std::set<std::string> numbers;
    collectTableLiterals(graph, &m_stringLiterals, &numbers);
    // Kept for the two later uses: positions are taken from this list now and the cells are made
    // from it further down.
    const std::vector<SortedConstEntry> constEntries = collectAndSortConstants(graph);
    buildConstantIndices(constEntries, program.constIndex);
    // Literals and declared globals share one table and one sorted order, so both must be appended
    // in this single loop.
    for (const GlobalEntry& entry : orderGlobals(graph, numbers)) {
        if (!entry.isLiteral) {
            if (entry.var != nullptr) appendUserGlobal(entry.name, *entry.var, program);
            continue;
        }
        auto cell = literalCell(entry.name);
        if (!cell) {
            report("numeric literal " + entry.name + " does not fit 32 bits");
            // A zero Int stands in so that the globals after it keep their positions and their own
            // errors can still be reported. The report above prevents it from reaching a result.
            cell = Variable{VarType::Int, {0, 0, 0, 0}};
        }
        setPosition(program.globalIndex, entry.name, static_cast<std::uint16_t>(program.globals.size()));
        program.globals.push_back(std::move(*cell));
    }
    program.consts = convertConstants(constEntries);
    checkTableSizes(program);
    // Words built on overlapping positions would be wrong; stop before the chains.
    if (!m_diagnostics.empty()) {
        m_tables = {};
        return Result<LinearProgram, Diagnostics>(m_diagnostics);
    }

    // A chain that passes a count of the image, or lifts a table's literals beyond its device
    // numbers, is the last one made: the rest could only add to the same refusal.
    m_limitPassed = false;
    program.chains.reserve(graph.chains.size());
    for (std::size_t c = 0; c < graph.chains.size() && !m_limitPassed; ++c) {
        m_chainNumber = c + 1;
        program.chains.push_back(linearizeChain(graph.chains[c], program, symbols));
        // The chain's memory is given up as soon as its actions exist; the emptied element stays,
        // so `c` still matches the graph.
        if (release != nullptr) (*release)[c] = cfg::ChainGraph();
        // Making a chain can add literal cells to either table, so the sizes are looked at after
        // each one.
        if (program.consts.size() > MAX_TABLE_CELLS || program.globals.size() > MAX_TABLE_CELLS) m_limitPassed = true;
    }
    // The context and step pointers refer to the last chain, so they are dropped before anything
    // else is reported.
    m_context = {};
    m_node = nullptr;
    m_tables = {};
    // The tables may have grown since the first check, and this one turns such an overflow into a
    // diagnostic.
    checkTableSizes(program);
    if (!m_diagnostics.empty()) return Result<LinearProgram, Diagnostics>(m_diagnostics);
    return Result<LinearProgram, Diagnostics>::ok(std::move(program));
}

// Parts that are not set are left out together with their space, so a lone step gives "step
// 'set'". With nothing set the text is empty, and `report()` then omits the colon.
std::string Linearizer::MessageContext::text() const {
    std::string out;
    auto add = [&](const char* kind, std::string_view name) {
        if (!out.empty()) out += ' ';
        out.append(kind).append(" '").append(name).append("'");
    };
    if (chain) add("chain", *chain);
    if (step) add("step", *step);
    if (partKind) add(partKind, part);
    return out;
}

void Linearizer::report(const std::string& message) {
    const std::string context = m_context.text();
    Diagnostic diagnostic(Severity::Error, LINEARIZER_ERROR, context.empty() ? message : context + ": " + message,
                          DiagnosticCategory::Validation);
    // A step without an interface id or span still yields the diagnostic, just without that
    // pointer to its place.
    if (m_node) {
        if (!m_node->uiNodeId.empty()) diagnostic.nodeIds.push_back({m_node->uiNodeId, "step"});
        if (m_node->span) diagnostic.spans.push_back(*m_node->span);
    }
    m_diagnostics.push_back(std::move(diagnostic));
}

}  // namespace stvcc::adapters
