#include "stvcc/container/TwsCatalog.h"

#include "stvcc/container/TwsToAstParser.h"

namespace stvcc::adapters {

const std::map<std::string, std::vector<Slot>>& catalogLayouts() {
    using K = SlotKind;
    static const std::map<std::string, std::vector<Slot>> layouts = {
        {"CopyBytesToUserArray", {{"source", K::Reference}, {"offset", K::Operand}, {"count", K::Operand}}},
        {"GetUserArrayBytes", {{"target", K::Reference}, {"offset", K::Operand}, {"count", K::Operand}}},
        {"SetUserArraySize", {{"size", K::Operand}}},
        {"SetGNSS",
         {{"latitude", K::Operand},
          {"longitude", K::Operand},
          {"datetime", K::Operand},
          {"altitude", K::Operand},
          {"speed", K::Operand},
          {"angle", K::Operand},
          {"pdop", K::Operand}}},
        {"EnableWiFiUnit", {{"enabled", K::Operand}}},
        {"ArchiveWriteEnable", {{"enabled", K::Operand}}},
        {"IridiumAutoStart", {{"enabled", K::Operand}}},
        {"SetWiFiNetwork",
         {{"ssid", K::Operand}, {"auth", K::Enum, "WiFiAuth"}, {"password", K::Operand}, {"mode", K::Enum, "WiFiMode"}}},
        {"MovingAverageFilter", {{"source", K::Operand}, {"count", K::Reference}, {"target", K::Reference}}},
        {"HighPassFilter", {{"source", K::Operand}, {"cutoff", K::Reference}, {"target", K::Operand}}},
        {"FuelTarFilter",
         {{"level", K::Operand},
          {"temperature_source", K::Operand},
          {"fuel_type", K::Enum, "FuelType"},
          {"temperature", K::Operand},
          {"interpolation", K::Reference},
          {"points", K::Points},
          {"target", K::Operand}}},
        {"MathFilter", {{"left", K::Operand}, {"right", K::Operand}, {"op", K::Enum, "MathOp"}, {"target", K::Reference}}},
        {"IntegrationFilter", {{"source", K::Operand}, {"reset", K::Operand}, {"target", K::Reference}}},
        {"DeltaFilter", {{"source", K::Operand}, {"previous", K::Operand}, {"target", K::Reference}}},
        {"CounterFilter", {{"source", K::Operand}, {"reset", K::Operand}, {"target", K::Reference}}},
        {"SamplingPeriodFilter", {{"source", K::Operand}, {"period", K::Reference}, {"target", K::Reference}}},
    };
    return layouts;
}

void TwsToAstParser::fillCatalogStep(ast::Step& step, const std::string& actionName,
                                     const std::vector<std::string>& categories, const std::vector<std::int32_t>& ids) {
    const std::vector<Slot>& layout = catalogLayouts().at(actionName);
    const std::size_t s = layout.size();
    const std::size_t m = ids.size();
    bool hasPoints = false;
    for (const Slot& slot : layout) {
        hasPoints = hasPoints || slot.kind == SlotKind::Points;
    }
    if (hasPoints) {
        if (m < s + 1 || (m - (s - 1)) % 2 != 0) {
            emitError(actionName + " requires " + std::to_string(s - 1) +
                      " parameters and complete x/y point pairs, got " + std::to_string(m));
            return;
        }
    } else if (m != s) {
        emitError(actionName + " requires " + std::to_string(s) + " parameters, got " + std::to_string(m));
        return;
    }
    const auto category = [&](std::size_t j) { return j < categories.size() ? categories[j] : std::string("global"); };
    std::size_t j = 0;
    for (const Slot& slot : layout) {
        switch (slot.kind) {
            case SlotKind::Reference:
                step.params[slot.name] = createVarRefAsRef(category(j), ids[j]);
                ++j;
                break;
            case SlotKind::Operand:
                step.params[slot.name] = createVarRef(category(j), ids[j]);
                ++j;
                break;
            case SlotKind::Enum: {
                if (category(j) != "list") {
                    emitError(actionName + ": " + slot.name + " must be a list value, got category '" + category(j) +
                              "'");
                } else if (const auto name = enumNameById(slot.enumType, ids[j])) {
                    step.params[slot.name] = *name;
                } else {
                    emitError(actionName + ": invalid " + slot.name + " value " + std::to_string(ids[j]));
                }
                ++j;
                break;
            }
            case SlotKind::Points: {
                std::vector<ast::ScalarValue> points;
                for (; j + 1 < m; ++j) {
                    if (category(j) != "const") {
                        emitError(actionName + ": calibration point in parameter " + std::to_string(j) +
                                  " must be a constant, got category '" + category(j) + "'");
                        return;
                    }
                    points.emplace_back(createVarRefAsRef(category(j), ids[j]));
                }
                step.params[slot.name] = std::move(points);
                break;
            }
        }
    }
}

}  // namespace stvcc::adapters
