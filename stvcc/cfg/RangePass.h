// RangePass: checks node parameter values against the schema's integer, duration and string limits.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "stvcc/ports/validators/ICfgValidator.h"
#include "stvcc/schema/SchemaIndex.h"

namespace stvcc::adapters::validators {

// Compares node parameter values with the schema's limits: integer min/max, the largest
// duration the device holds, and the byte capacity of string buffers.
class RangePass : public ports::validators::ICfgValidator {
public:
    // `index`, when given, is one already built for the schema the pass will be run against.
    explicit RangePass(const schema::SchemaIndex* index = nullptr) : m_index(index) {}

    const char* name() const override { return "RangePass"; }
    Diagnostics validate(const cfg::Graph& graph, const schema::Schema& schema, const SymbolTable& symbols) override;

    // Milliseconds of a duration text ("500", "10s", "5 min", "2h", "1d"); nullopt when it does not
    // read as a whole duration.
    static std::optional<std::int64_t> parseDurationToMs(const std::string& text);

private:
    // The fields of each block that a value can break, found once per block in a call.
    class CheckedFields;

    void validateNode(const cfg::Node& node, CheckedFields& checked);
    void validateParamValue(const std::string& name, const std::string& value, const schema::ParamDef& field, const cfg::Node& node);
    // The same with the field's traits worked out.
    void validateParamValue(std::string_view name, std::string_view value, const schema::ParamDef& field,
                            const schema::FieldTraits& traits, const cfg::Node& node);
    void validateIntRange(std::string_view name, std::int64_t value, const schema::ParamDef& field,
                          const cfg::Node& node);
    void validateDurationRange(std::string_view name, std::string_view text, const cfg::Node& node);
    void validateStringLength(std::string_view name, std::string_view text, const schema::ParamDef& field,
                              const cfg::Node& node);
    // "block 'b' node 'n'", made only for a message.
    static std::string context(const cfg::Node& node);
    void emitDiagnostic(std::string message, const cfg::Node& node);

    schema::SchemaIndexInUse m_index;
    const std::map<std::string, cfg::ConstDef>* m_consts = nullptr;
    Diagnostics m_diagnostics;
};

}  // namespace stvcc::adapters::validators
