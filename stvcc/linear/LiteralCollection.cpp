// Which parameter values of the graph need a table cell: pooled string literals and numeric keys.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "stvcc/cfg/CfgValueText.h"
#include "stvcc/linear/CellEncoding.h"
#include "stvcc/linear/LiteralCollection.h"

namespace stvcc::adapters {

namespace {

bool startsWithSigilOrList(std::string_view text) {
    const char c = text[0];
    return c == '#' || c == '$' || c == '%' || c == '@' || c == '[';
}

// The numeric key of a literal text, or none when the text is no number the device tables take.
// A decimal text is its own key; any other key is made in `made`.
std::optional<std::string_view> numericKey(std::string_view text, std::string& made) {
    if (text[0] == '+') return std::nullopt;
    // Most numbers are a few digits, perhaps after a minus: a whole decimal without a doubt.
    std::size_t digit = text[0] == '-' ? 1 : 0;
    if (text.size() > digit && text.size() - digit <= 18) {
        while (digit < text.size() && text[digit] >= '0' && text[digit] <= '9') ++digit;
        if (digit == text.size()) return text;
    }
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // The key is the cell's 32 bits read as a signed number; wider text has no cell.
        auto value = parseIntString(text);
        if (!value.isOk() || value.value() > std::int64_t{UINT32_MAX}) return std::nullopt;
        made = std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(value.value())));
        return std::string_view(made);
    }
    if (text.find('.') == std::string_view::npos) {
        if (!readWholeDecimal(text)) return std::nullopt;
        return text;
    }
    // strtof: leading number required; the rest of the text is ignored, as in the device tools.
    // It reads up to a terminating zero.
    made.assign(text);
    const char* begin = made.c_str();
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(begin, &end);
    if (end == begin || errno == ERANGE) return std::nullopt;
    made = floatKey(value);
    return std::string_view(made);
}

void insertKey(std::set<std::string>& numbers, std::string_view key) { numbers.insert(std::string(key)); }
// The same few numbers recur all over a program: each key is hashed, and copied only the first time.
void insertKey(NameSet& numbers, std::string_view key) { numbers.insert(key); }

// A quoted text or a plain non-number goes to `strings`, a number's key to `numbers`; either may be
// null.
template <typename NumberSet>
void collectLiteralInto(std::string_view valueText, NumberSet* numbers, std::set<std::string>* strings,
                        std::string& made) {
    if (const QuotedText unquoted{valueText}) {
        if (strings) strings->insert(std::string(*unquoted));
        return;
    }
    if (valueText.empty() || startsWithSigilOrList(valueText)) return;
    if (const auto key = numericKey(valueText, made)) {
        if (numbers) insertKey(*numbers, *key);
    } else if (strings) {
        strings->emplace(valueText);
    }
}

// Names viewed where they live, hashed: the walk of the graph asks about many values, and the
// graph keeps its declarations in ordered maps.
template <typename Names>
void addNames(NameViewSet& set, const Names& names) {
    for (const auto& entry : names) {
        if constexpr (std::is_same_v<std::decay_t<decltype(entry)>, std::string>) {
            set.insert(entry);
        } else {
            set.insert(entry.first);
        }
    }
}

// A quoted text, or a plain text that names nothing `taken` holds, goes to the pool as it is.
bool pooledAsString(std::string_view valueText, const NameViewSet& taken, std::set<std::string>& literals) {
    if (const QuotedText unquoted{valueText}) {
        literals.insert(std::string(*unquoted));
        return true;
    }
    if (valueText.empty() || startsWithSigilOrList(valueText) || taken.contains(valueText)) return false;
    literals.emplace(valueText);
    return true;
}

}  // namespace

void LiteralCollection::collectLiteralFromValue(const std::string& valueText, std::set<std::string>& numbers,
                                                std::set<std::string>* strings) {
    std::string made;
    collectLiteralInto(valueText, &numbers, strings, made);
}

void LiteralCollection::preCollectStringLiterals(const cfg::Graph& graph) {
    resetStringPools(graph);
    collectTableLiterals(graph, &m_state.stringLiterals, nullptr);
}

void LiteralCollection::collectLiftedLiterals(const cfg::Graph& graph, std::set<std::string>& numbers) const {
    collectTableLiterals(graph, nullptr, &numbers);
}

void LiteralCollection::resetStringPools(const cfg::Graph& graph) {
    m_state.stringLiterals.clear();
    std::set<std::string, std::less<>>& globals = m_state.stringGlobals;
    globals.clear();
    for (const auto& [name, var] : graph.vars) {
        if (var.type == "string") globals.emplace_hint(globals.end(), name);
    }
}

// Each parameter's field description is looked up once.
void LiteralCollection::collectTableLiterals(const cfg::Graph& graph, std::set<std::string>* strings,
                                             std::set<std::string>* numbers) const {
    // Only the string rules ask: every declared name, and the names a plain text must not be to
    // be pooled (string globals, constants and scripts).
    NameViewSet declaredNames;
    NameViewSet takenNames;
    if (strings) {
        addNames(declaredNames, graph.vars);
        addNames(declaredNames, graph.consts);
        addNames(declaredNames, graph.scripts);
        addNames(takenNames, m_state.stringGlobals);
        addNames(takenNames, graph.consts);
        addNames(takenNames, graph.scripts);
    }
    auto declared = [&](std::string_view name) { return declaredNames.contains(name); };

    std::set<std::string> candidates;
    // Hashed while walking, ordered at the end.
    NameSet numberKeys;
    std::string made;
    auto collect = [&](std::string_view value, bool asString, bool asNumber) {
        if (asString || asNumber) {
            collectLiteralInto(value, asNumber ? &numberKeys : nullptr, asString ? &candidates : nullptr, made);
        }
    };

    for (const cfg::ChainGraph& chain : graph.chains) {
        const schema::TriggerDef* trigger = m_state.schema.trigger(chain.trigger.event);
        for (const auto& [nameText, value] : chain.trigger.params) {
            if (!trigger) {
                collect(value, strings != nullptr, numbers != nullptr);
                continue;
            }
            // The schema's tables are keyed by std::string.
            const std::string name(nameText);
            const schema::ParamDef* field = nullptr;
            if (auto it = trigger->fields.find(name); it != trigger->fields.end()) field = &it->second;
            const bool repeated =
                trigger->variadicField && schema::getVariadicIndex(name, trigger->variadicField->prefix) >= 1;

            bool asString = false;
            if (strings) {
                const schema::ParamDef* def = field ? field : repeated ? &trigger->variadicField->param : nullptr;
                if (!def) {
                    asString = true;
                } else if (def->type == "ref" && declared(value)) {
                    // a declared name is no literal
                } else if ((def->type == "ref" || def->type == "string") && pooledAsString(value, takenNames, *strings)) {
                    // pooled as it is
                } else {
                    asString = collectedByType(*def);
                }
            }
            bool asNumber = false;
            if (numbers && !(repeated && trigger->variadicField->param.type == "ref")) {
                asNumber = !field || (field->type != "ref" && field->type != "string" &&
                                      !(field->type == "value" && !acceptsRefWord(*field)));
            }
            collect(value, asString, asNumber);
        }
        for (const cfg::Node& node : chain.nodes) {
            const bool stringsOfNode = strings && node.blockName != "nop" && node.blockName != "goto";
            const schema::BlockDef* block = m_state.schema.block(node.blockName);
            const FieldRule* const* rules = block ? m_state.schema.fields(*block).shapeOf(node).rules.data() : nullptr;
            std::size_t k = 0;
            for (const auto& [name, value] : node.params) {
                const FieldRule* rule = rules ? rules[k++] : nullptr;
                const bool described = rule && rule->def;
                bool asString = false;
                if (stringsOfNode) {
                    if (!described) {
                        asString = true;
                    } else if (rule->stringType && pooledAsString(value, takenNames, *strings)) {
                        // pooled as it is
                    } else {
                        asString = rule->collected;
                    }
                }
                const bool asNumber = numbers && !(described && rule->notNumber);
                collect(value, asString, asNumber);
            }
        }
    }
    for (const std::string& candidate : candidates) {
        if (!declared(candidate)) strings->insert(candidate);
    }
    if (numbers) numbers->insert(numberKeys.names().begin(), numberKeys.names().end());
}

}  // namespace stvcc::adapters
