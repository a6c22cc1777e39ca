// The catalogue steps: configurator actions that become steps by their slot layout alone.
#include "stvcc/container/TwsCatalog.h"

#include "stvcc/container/TwsNameLookups.h"

namespace stvcc::adapters {

// Describes each catalogue action as an ordered list of slots and fills a step from that list. The
// order of a layout is the order of the slots in the container, so moving an entry changes which
// slot feeds which parameter. fillCatalogStep reads every category, checks the slot count, then
// walks the layout with a separate slot cursor, since a run of points takes many slots for one
// entry. A wrong count or a point that is not constant ends the filling, while a bad enum value
// only leaves its own parameter unset.
const std::map<std::string, std::vector<Slot>>& catalogLayouts() {
    using K = SlotKind;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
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

void fillCatalogStep(TwsStepReading& reading) {
    const std::string& actionName = reading.action();
    const SlotReader& slots = reading.slots();
    const TwsNameLookups lookups(reading.state());
    // The action has to be in the table: at() throws std::out_of_range for any other name.
    const std::vector<Slot>& layout = catalogLayouts().at(actionName);
    const std::size_t s = layout.size();
    const std::size_t m = slots.size();
    // A malformed category fails the whole document whatever the count, so every one is read first.
    for (std::size_t j = 0; j < m; ++j) {
        slots.category(j);
    }
    bool hasPoints = false;
    for (const Slot& slot : layout) {
        hasPoints = hasPoints || slot.kind == SlotKind::Points;
    }
    if (hasPoints) {
        // The points entry is not a slot of its own, which leaves s - 1 fixed slots, plus at least
        // one x/y pair. FuelTarFilter has 7 entries, so 6 fixed slots, and accepts 8, 10 or 12
        // slots but not 7 or 9. The first test also keeps the unsigned subtraction from wrapping.
        if (m < s + 1 || (m - (s - 1)) % 2 != 0) {
            reading.error(actionName + " requires " + std::to_string(s - 1) +
                          " parameters and complete x/y point pairs, got " + std::to_string(m));
            return;
        }
    } else if (m != s) {
        reading.error(actionName + " requires " + std::to_string(s) + " parameters, got " + std::to_string(m));
        return;
    }
    std::size_t j = 0;
    for (const Slot& slot : layout) {
        switch (slot.kind) {
            case SlotKind::Reference:
                reading.param(slot.name) = slots.ref(j);
                ++j;
                break;
            case SlotKind::Operand:
                reading.param(slot.name) = slots.value(j);
                ++j;
                break;
            case SlotKind::Enum: {
                // The category is checked before the number is used, because only a list slot
                // carries the number of an enum value. The parameter receives the name of that
                // value, not the number.
                if (const std::string category = slots.category(j); category != "list") {
                    reading.error(actionName + ": " + slot.name + " must be a list value, got category '" + category +
                                  "'");
                } else if (const auto name = lookups.enumNameById(slot.enumType, slots.id(j))) {
                    reading.param(slot.name) = *name;
                } else {
                    reading.error(actionName + ": invalid " + slot.name + " value " + std::to_string(slots.id(j)));
                }
                // The cursor moves on after an error too, so the entries that follow still read
                // their own slots.
                ++j;
                break;
            }
            case SlotKind::Points: {
                std::vector<ast::ScalarValue> points;
                // Stops one slot short of the end, which is kept for the single entry after the
                // points. With 10 slots, FuelTarFilter reads points from slots 5 to 8 and its
                // target from slot 9. A layout with points therefore needs exactly one entry
                // behind them.
                for (; j + 1 < m; ++j) {
                    if (const std::string category = slots.category(j); category != "const") {
                        reading.error(actionName + ": calibration point in parameter " + std::to_string(j) +
                                      " must be a constant, got category '" + category + "'");
                        return;
                    }
                    points.emplace_back(slots.ref(j));
                }
                // The pairs are stored flat, as x, y, x, y. The cursor is not advanced here
                // because the loop has already left it on the next slot.
                reading.param(slot.name) = std::move(points);
                break;
            }
        }
    }
}

}  // namespace stvcc::adapters
