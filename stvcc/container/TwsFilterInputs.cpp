// The check of the filter blocks' input lines: how many they have, and that commands drive them.
#include "stvcc/container/TwsFilterInputs.h"

#include <map>
#include <set>
#include <string>

#include "stvcc/container/TwsDocument.h"

namespace stvcc::adapters {

namespace {

using Json = nlohmann::json;

// The exact number of input lines each filter action must have. An action that is not listed here
// is not checked at all.
const std::map<std::string, int>& filterInputCounts() {
    static const std::map<std::string, int> counts = {
        {"MovingAverageFilter", 1}, {"HighPassFilter", 1}, {"TarFilter", 1},       {"DeltaFilter", 1},
        {"SamplingPeriodFilter", 1}, {"SaveParameter", 1}, {"MathFilter", 2},     {"IntegrationFilter", 2},
        {"CounterFilter", 2},       {"FuelTarFilter", 2},
    };
    return counts;
}

}  // namespace

// Works in two passes, because a filter may stand before the object that drives it: the filter at
// index 2 can be fed by object 9, so all output lines are collected before any input is judged.
void validateFilterInputs(TwsReaderState& state, const Json& objects) {
    std::set<std::int64_t> driven;
    const std::size_t count = twsListSize(objects);
    for (std::size_t i = 0; i < count; ++i) {
        const Json& object = twsListEntry(objects, i, "diagramObjects");
        twsReadEntry("diagramObjects", i, [&] {
            for (const char* key : {"outputLineIndex", "outputLineIndexFalse"}) {
                const std::int32_t line = twsIntMember(object, key, -1);
                // Negative numbers, including the -1 of a missing member, mean no line and are
                // kept out, which lets the check below use -1 for "never driven".
                if (line >= 0) {
                    driven.insert(line);
                }
            }
        });
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Json& object = twsListEntry(objects, i, "diagramObjects");
        std::string action;
        twsReadEntry("diagramObjects", i, [&] { action = twsTextMember(object, "actionName"); });
        const auto found = filterInputCounts().find(action);
        if (found == filterInputCounts().end()) {
            continue;
        }
        const std::string label = action + " (diagram object " + std::to_string(i) + ")";
        const Json lines = object.contains("inputLinesArray") ? object["inputLinesArray"] : Json::array();
        const std::size_t size = twsListSize(lines);
        // A wrong count does not end the check of this filter; its lines are still tested one by
        // one, so one object can yield several errors.
        if (size != static_cast<std::size_t>(found->second)) {
            emitError(state, label + " needs " + std::to_string(found->second) + " input line(s), has " +
                                 std::to_string(size));
        }
        const auto check = [&](const Json& element) {
            // Integers are cut to 32 bits as twsIntMember does for the outputs, so both sides
            // compare alike. An element that is no integer becomes -1, which is never in the
            // driven set, and is reported instead of raising an exception.
            const std::int64_t line =
                element.is_number_integer() ? static_cast<std::int32_t>(element.get<std::int64_t>()) : -1;
            if (driven.count(line) == 0) {
                emitError(state, label + ": input line " + element.dump() + " comes from no command");
            }
        };
        // Accepts the same shapes as twsInputLines: a list, an object's values or a single value.
        // Null has no lines to test and was already reported by the count.
        if (lines.is_array() || lines.is_object()) {
            for (const Json& element : lines) {
                check(element);
            }
        } else if (!lines.is_null()) {
            check(lines);
        }
    }
}

}  // namespace stvcc::adapters
