// The value-range check of graph nodes: integer min/max, longest duration and string buffer capacity.
#include "stvcc/cfg/RangePass.h"

#include <limits>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "stvcc/cfg/CfgValueText.h"

namespace stvcc::adapters::validators {
namespace {

// Walks the nodes of each chain and reports integers outside their bounds, durations that are
// malformed or too long, and strings longer than their capacity. validate sets up the schema index
// and the constant table, then validateNode pairs a node's parameters with the fields that
// CheckedFields lists for its block. validateParamValue picks the check by field type, and
// findings are gathered through emitDiagnostic in m_diagnostics. Values that cannot be measured
// here, such as a reference to a constant the graph does not hold, pass without a finding.
constexpr std::int64_t kMaxDurationMs = 4294967295LL;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Expects lower case, which readDuration provides. A missing unit means milliseconds; an unknown
// one gives nullopt, which makes the whole text malformed.
std::optional<std::int64_t> unitFactor(const std::string& unit) {
    if (unit.empty() || unit == "ms") return 1;
    if (unit == "s") return 1000;
    if (unit == "m" || unit == "min") return 60000;
    if (unit == "h" || unit == "hr" || unit == "hour") return 3600000;
    if (unit == "d" || unit == "day") return 86400000;
    return std::nullopt;
}

enum class DurationReading { NotADuration, Malformed, Value };

// Reads "<digits> [blanks] [unit] [blanks]". Text that does not start with a digit (a reference,
// a sign) is not a duration literal; one that starts with a digit but has an unknown unit or
// trailing text ("2 hours", "1.5h") is malformed rather than silently read as milliseconds.
DurationReading readDuration(std::string_view text, std::int64_t& ms) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    if (i == text.size() || !isDigit(text[i])) return DurationReading::NotADuration;
    std::int64_t n = 0;
    bool overflow = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        const int digit = text[i] - '0';
        // n * 10 + digit fits exactly when n is at most (max - digit) / 10, so the test needs no
        // multiplication that could overflow. After an overflow the digits are still consumed, so
        // the unit behind them is read and a bad one still counts as malformed.
        if (n > (std::numeric_limits<std::int64_t>::max() - digit) / 10) overflow = true;
        if (!overflow) n = n * 10 + digit;
    }
    while (i < text.size() && isSpace(text[i])) ++i;
    std::string unit;
    for (; i < text.size() && isLetter(text[i]); ++i) {
        unit += static_cast<char>(text[i] >= 'A' && text[i] <= 'Z' ? text[i] - 'A' + 'a' : text[i]);
    }
    while (i < text.size() && isSpace(text[i])) ++i;
    const auto factor = unitFactor(unit);
    if (i != text.size() || !factor) return DurationReading::Malformed;
    // A result too large for 64 bits is held at the maximum instead of wrapping, so it still fails
    // the limit in validateDurationRange.
    if (overflow || n > std::numeric_limits<std::int64_t>::max() / *factor) {
        ms = std::numeric_limits<std::int64_t>::max();
    } else {
        ms = n * *factor;
    }
    return DurationReading::Value;
}

}  // namespace

std::optional<std::int64_t> RangePass::parseDurationToMs(const std::string& text) {
    std::int64_t ms = 0;
    // Malformed text and text that is no duration both give nullopt, while an overflowing one
    // gives the capped maximum.
    if (readDuration(text, ms) != DurationReading::Value) return std::nullopt;
    return ms;
}

// Most parameters cannot break a limit (an int field without bounds, an enum, a string field
// without a capacity): each block's other fields are listed once, in name order, and a node is
// checked by walking its parameters (also in name order) along that list.
class RangePass::CheckedFields {
public:
    // `name` and `def` point into the schema's block, which must outlive this list.
    struct Field {
        const std::string* name;
        const schema::ParamDef* def;
        schema::FieldTraits traits;
    };

    explicit CheckedFields(const schema::SchemaIndex& index) : m_index(index) {}

    std::span<const Field> of(const schema::BlockDef& block) {
        // Keyed by address, so block definitions must stay in place while this object lives, which
        // is one run of validate. Only the first node of a block pays for building the list.
        auto [at, added] = m_blocks.try_emplace(&block);
        if (added) {
            const auto first = static_cast<std::uint32_t>(m_fields.size());
            for (const auto& [name, def] : block.fields) {
                const auto info = m_index.fieldInfo(block.fields, name);
                if (canBreakLimit(def, info.traits)) m_fields.push_back({&name, &def, info.traits});
            }
            // Kept as positions, because m_fields may move its storage as it grows. For the same
            // reason a returned span holds only until a later call adds fields.
            at->second = {first, static_cast<std::uint32_t>(m_fields.size())};
        }
        return std::span<const Field>(m_fields).subspan(at->second.first, at->second.second - at->second.first);
    }

private:
    // Must agree with validateParamValue: a type checked there but refused here would not reach
    // its check from validateNode.
    static bool canBreakLimit(const schema::ParamDef& def, const schema::FieldTraits& traits) {
        switch (traits.type) {
            case schema::FieldTraits::Type::Int: return def.min.has_value() || def.max.has_value();
            // Needs no bounds in the field, since any duration text can be malformed or pass
            // kMaxDurationMs.
            case schema::FieldTraits::Type::Duration: return true;
            case schema::FieldTraits::Type::String:
            case schema::FieldTraits::Type::Ref: return def.maxLength.has_value();
            default: return false;
        }
    }

    const schema::SchemaIndex& m_index;
    std::vector<Field> m_fields;
    std::unordered_map<const schema::BlockDef*, std::pair<std::uint32_t, std::uint32_t>> m_blocks;
};

Diagnostics RangePass::validate(const cfg::Graph& graph, const schema::Schema& schema, const SymbolTable&) {
    m_diagnostics.clear();
    m_index.start(schema);
    // validateStringLength looks constants up through this pointer, so it is set before the first
    // node and dropped after the last, as the graph belongs to the caller.
    m_consts = &graph.consts;
    CheckedFields checked(*m_index);
    for (const cfg::ChainGraph& chain : graph.chains) {
        for (const cfg::Node& node : chain.nodes) validateNode(node, checked);
    }
    m_index.finish();
    m_consts = nullptr;
    return m_diagnostics;
}

void RangePass::validateNode(const cfg::Node& node, CheckedFields& checked) {
    const schema::BlockDef* block = m_index->block(node.blockName);
    if (block == nullptr) return;
    const auto fields = checked.of(*block);
    auto field = fields.begin();
    // Both sequences are in name order, so `field` only moves forward and each is walked once.
    // With fields delay and text and parameters color, delay and text, color matches nothing,
    // delay matches at once, and text first moves `field` on by one.
    for (auto param = node.params.begin(); param != node.params.end() && field != fields.end(); ++param) {
        // The proxy behind the arrow ends with this statement, but the view points into the node's
        // own block and stays valid.
        const std::string_view name = param->first;
        while (field != fields.end() && *field->name < name) ++field;
        if (field != fields.end() && *field->name == name) {
            validateParamValue(name, param->second, *field->def, field->traits, node);
        }
    }
}

std::string RangePass::context(const cfg::Node& node) { return "block '" + node.blockName + "' node '" + node.id + "'"; }

void RangePass::validateParamValue(const std::string& name, const std::string& value, const schema::ParamDef& field,
                                   const cfg::Node& node) {
    validateParamValue(name, value, field, schema::FieldTraits::of(field), node);
}

void RangePass::validateParamValue(std::string_view name, std::string_view value, const schema::ParamDef& field,
                                   const schema::FieldTraits& traits, const cfg::Node& node) {
    switch (traits.type) {
        case schema::FieldTraits::Type::Int:
            if (const auto number = readLeadingDecimal(value)) validateIntRange(name, *number, field, node);
            break;
        case schema::FieldTraits::Type::Duration:
            validateDurationRange(name, value, node);
            break;
        case schema::FieldTraits::Type::String:
        case schema::FieldTraits::Type::Ref:
            if (field.maxLength) validateStringLength(name, value, field, node);
            break;
        default:
            break;
    }
}

void RangePass::validateIntRange(std::string_view name, std::int64_t value, const schema::ParamDef& field,
                                 const cfg::Node& node) {
    // Bounds are inclusive and a missing one cannot fail: with minimum 1 and maximum 10, the
    // values 1 and 10 pass and 0 is below.
    const bool below = field.min && value < *field.min;
    const bool above = field.max && value > *field.max;
    if (!below && !above) return;
    const std::string head = "Parameter '" + std::string(name) + "' in " + context(node) + " value " + std::to_string(value);
    if (below) emitDiagnostic(head + " is below minimum " + std::to_string(*field.min), node);
    if (above) emitDiagnostic(head + " exceeds maximum " + std::to_string(*field.max), node);
}

void RangePass::validateDurationRange(std::string_view name, std::string_view text, const cfg::Node& node) {
    std::int64_t ms = 0;
    switch (readDuration(text, ms)) {
        case DurationReading::NotADuration:
            return;
        case DurationReading::Malformed:
            emitDiagnostic("Parameter '" + std::string(name) + "' in " + context(node) + " duration value '" +
                               std::string(text) + "' is not a valid duration (a whole number with ms, s, m, min, h, hr, hour, d or day)",
                           node);
            return;
        case DurationReading::Value:
            // 49d is 4233600000 ms and passes; 50d is 4320000000 ms and is reported.
            if (ms > kMaxDurationMs) {
                emitDiagnostic("Parameter '" + std::string(name) + "' in " + context(node) + " duration value '" +
                                   std::string(text) + "' exceeds maximum (~49.7 days or " + std::to_string(kMaxDurationMs) + " ms)",
                               node);
            }
            return;
    }
}

// Measures the named constant's value if there is one, else the text itself. `field.maxLength`
// must be set, as validateParamValue makes sure before calling.
void RangePass::validateStringLength(std::string_view name, std::string_view text, const schema::ParamDef& field,
                                     const cfg::Node& node) {
    if (!text.empty() && (text[0] == '#' || text[0] == '$' || text[0] == '%')) return;
    const bool constRef = !text.empty() && text[0] == '@';
    const std::string key(constRef ? text.substr(1) : text);

    std::string_view checked;
    // Text without a leading @ is looked up as well, so a bare constant name is measured by the
    // constant's value and not by the name's own length.
    const auto constant = m_consts->find(key);
    if (constant != m_consts->end()) {
        checked = constant->second.value;
    } else if (constRef) {
        return;
    } else {
        checked = text;
    }
    // Enclosing quotes do not count: a quoted hello is 7 bytes and is measured as 5. A lone quote
    // is both front and back, so the size test keeps size() - 2 from wrapping.
    if (checked.size() >= 2 && checked.front() == '"' && checked.back() == '"') {
        checked = checked.substr(1, checked.size() - 2);
    }
    if (static_cast<std::int64_t>(checked.size()) > *field.maxLength) {
        const std::string subject = constant != m_consts->end() ? "constant '" + key + "'" : "value";
        emitDiagnostic("Parameter '" + std::string(name) + "' in " + context(node) + ": " + subject + " is " +
                           std::to_string(checked.size()) + " bytes (UTF-8), the device buffer takes at most " +
                           std::to_string(*field.maxLength),
                       node);
    }
}

void RangePass::emitDiagnostic(std::string message, const cfg::Node& node) {
    Diagnostic d(Severity::Error, 1003, std::move(message), DiagnosticCategory::Validation);
    // Each location is added only when the node has it, so a finding may carry a step, a span,
    // both or neither.
    if (!node.uiNodeId.empty()) d.nodeIds.push_back({node.uiNodeId, "step"});
    if (node.span) d.spans.push_back(*node.span);
    m_diagnostics.push_back(std::move(d));
}

}  // namespace stvcc::adapters::validators
