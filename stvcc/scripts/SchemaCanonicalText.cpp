// Writing a configuration section's canonical JSON text: script id, parameters and tombstones by id.
#include "stvcc/scripts/SchemaCanonicalText.h"

#include <algorithm>

#include "stvcc/config/ParamTypeNames.h"
#include "stvcc/config/ValueRules.h"
#include "stvcc/scripts/ConfigValueText.h"

namespace stvcc::config {

namespace {

// Builds the compact JSON text of a configuration section by joining strings in a fixed key order,
// adding no white space, so that equal layouts give equal bytes. schemaCanonicalText writes the
// head, appends paramText for each parameter in the order paramsById returns, then adds the
// tombstones sorted by id. Any change to key names, order or punctuation here changes the text,
// and with it the schema hash.
std::string paramText(const ast::ParamDecl& param) {
    std::string text = "{\"paramId\":" + std::to_string(param.id) + ",\"type\":\"" + wireTypeName(param.type) +
                       "\",\"size\":" + std::to_string(romSize(param)) + ",\"romKey\":" + std::to_string(param.rom) +
                       ",\"default\":";
    if (const auto* string = std::get_if<std::string>(&param.defaultValue)) {
        text += jsonText(*string);
    } else {
        text += numberText(param.defaultValue, param.type);
    }
    for (const auto& [name, limit] : {std::pair{"min", &param.min}, {"max", &param.max}, {"step", &param.step}}) {
        // A limit that is not set leaves out its key altogether instead of writing null.
        if (*limit) text += std::string(",\"") + name + "\":" + numberText(**limit, param.type);
    }
    if (param.type == ast::ParamType::Enum) {
        std::vector<std::int32_t> values;
        for (const ast::EnumOption& option : param.values) values.push_back(option.value);
        // Sorting makes the text independent of the order in which the options are declared: 3, 1,
        // 2 gives [1,2,3].
        std::sort(values.begin(), values.end());
        text += ",\"values\":[";
        for (std::size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + std::to_string(values[i]);
        text += "]";
    }
    return text + "}";
}

}  // namespace

std::string schemaCanonicalText(const ast::ConfigDecl& section) {
    std::string text = "{\"schemaVersion\":1,\"scriptId\":\"" + scriptIdHex(section) + "\",\"params\":[";
    const auto params = paramsById(section);
    for (std::size_t i = 0; i < params.size(); ++i) text += (i ? "," : "") + paramText(*params[i]);
    text += "],\"tombstones\":[";

    // Pointers are sorted so that the const section keeps its own order. The stable sort leaves
    // tombstones with the same id in the order they were declared.
    std::vector<const ast::Tombstone*> tombstones;
    for (const ast::Tombstone& tombstone : section.tombstones) tombstones.push_back(&tombstone);
    std::stable_sort(tombstones.begin(), tombstones.end(),
                     [](const ast::Tombstone* a, const ast::Tombstone* b) { return a->id < b->id; });
    for (std::size_t i = 0; i < tombstones.size(); ++i) {
        text += std::string(i ? "," : "") + "{\"paramId\":" + std::to_string(tombstones[i]->id) +
                ",\"romKey\":" + std::to_string(tombstones[i]->rom) + "}";
    }
    return text + "]}";
}

}  // namespace stvcc::config
