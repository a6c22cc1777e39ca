// The table of step readers: for each configurator action, how its slots become parameters.
#include "stvcc/container/TwsStepReaders.h"

#include <array>
#include <vector>

#include "stvcc/container/TwsCatalog.h"
#include "stvcc/container/TwsNameLookups.h"
#include "stvcc/container/TwsVarNames.h"

namespace stvcc::adapters {

namespace {

// In slot order. "format" must stay at index 1, which `readSendCan` singles out by number, and the
// bus follows these five in slot 5.
constexpr std::array<const char*, 5> CAN_FRAME_FIELDS = {"id", "format", "length", "low", "high"};
// Indexed by the slot's id, which `readSetSim` first limits to 0 and 1.
constexpr std::array<const char*, 2> SIM_CARDS = {"SIM0", "SIM1"};

// Actions whose slots are, in order, the operands named here; a shorter slot list sets none.
const std::map<std::string, std::vector<const char*>>& positionalOperands() {
    // Static because the readers made in `allStepReaders` keep references to these lists for as
    // long as the program runs.
    static const std::map<std::string, std::vector<const char*>> operands = {
        {"InitVar", {"result", "value"}},
        {"Delay", {"duration"}},
        {"SemaphoreGive", {"id"}},
        {"ChangeOutput", {"output", "value"}},
        {"PlayAudioFile", {"file"}},
        {"SetFlagOfInvalidCoordinates", {"value"}},
        {"GetTemperature", {"target", "thermometerId"}},
        {"DisablePulseCounting", {"inputNumber", "disabled"}},
        {"SetInputValue", {"inputNumber", "value"}},
        {"NullInput", {"inputNumber"}},
        {"EnableNavigationUnit", {"enabled"}},
        {"EnableGsmUnit", {"enabled"}},
        {"EnableIridiumModem", {"enabled"}},
        {"EnableSleepMode", {"enabled"}},
    };
    return operands;
}

// Takes the slots from `first` up to but not including `end`: 1 and 4 give slots 1, 2 and 3. The
// list is empty when `first` is not below `end`.
std::vector<ast::Ref> refsFrom(const SlotReader& slots, std::size_t first, std::size_t end) {
    std::vector<ast::Ref> refs;
    for (std::size_t i = first; i < end; ++i) {
        refs.push_back(slots.ref(i));
    }
    return refs;
}

// A message or command: the head slot, written out as text when it names a plain string constant,
// then the remaining slots as arguments.
void readHeadAndArguments(TwsStepReading& reading, const char* name, std::size_t k) {
    const SlotReader& slots = reading.slots();
    const std::size_t n = reading.count();
    // Without a head slot neither the head nor "args" is set.
    if (n <= k) {
        return;
    }
    TwsReaderState& state = reading.state();
    ast::Value head = slots.value(k);
    // Only a reference to a constant can turn into text; any other head is passed on as it was
    // read.
    if (const auto* ref = std::get_if<ast::Ref>(&head); ref != nullptr && ref->kind == ast::RefKind::Const) {
        const std::string constName = TwsVarNames(state).getVarName(slots.category(k), slots.id(k));
        const std::string text = TwsNameLookups(state).lookupConstStringValue(constName);
        if (schema::isMandatoryConst(state.schema, text) || state.keptConsts.count(constName) != 0) {
            // Recording the name makes every later head that uses this constant stay a reference
            // as well, through the second half of the test above.
            state.keptConsts.insert(constName);
        } else {
            head = text;
        }
    }
    reading.param(name) = std::move(head);
    // With `k` = 1 and four slots, slots 2 and 3 become the arguments. When the head is the last
    // slot, "args" is left out rather than set to an empty list.
    if (n > k + 1) {
        reading.param("args") = refsFrom(slots, k + 1, n);
    }
}

// A slot list too short to hold the bus means interface 0, so "CAN0" is set. Ids 0 to 2 are taken;
// any other is reported and leaves "bus" unset.
void readBus(TwsStepReading& reading, std::size_t busSlot) {
    const std::int32_t b = reading.count() > busSlot ? reading.slots().id(busSlot) : 0;
    if (b < 0 || b > 2) {
        reading.error("Action '" + reading.action() + "': invalid CAN interface " + std::to_string(b));
    } else {
        reading.param("bus") = "CAN" + std::to_string(b);
    }
}

// Reads the slot without looking at the count, so callers have to make sure it exists; both do so
// through their loop bounds.
void readFrameFormat(TwsStepReading& reading, std::size_t slot) {
    const std::int32_t format = reading.slots().id(slot);
    if (format == 0 || format == 1) {
        reading.param("format") = std::string(format == 1 ? "EXTENDED" : "STANDARD");
    } else {
        reading.error("Action '" + reading.action() + "': invalid frame format " + std::to_string(format));
    }
}

// Slots are left, right, operator and, for one action, a timeout. With fewer than three, nothing
// is set.
void readCondition(TwsStepReading& reading) {
    const SlotReader& slots = reading.slots();
    const std::size_t n = reading.count();
    if (n < 3) {
        return;
    }
    reading.param("left") = slots.value(0);
    reading.param("right") = slots.value(1);
    // An unknown operator costs only "op"; the operands already set stay in the step beside the
    // error.
    if (const auto op = TwsNameLookups(reading.state()).getCompareOp(slots.id(2))) {
        reading.param("op") = *op;
    } else {
        reading.error("Action '" + reading.action() + "': unknown comparison operator " + std::to_string(slots.id(2)));
    }
    // The action name is tested as well as the count, so a fourth slot of a plain "Condition" is
    // not taken for a timeout.
    if (reading.action() == "ConditionWithTimeout" && n >= 4) {
        reading.param("timeout") = slots.value(3);
    }
}

// Two slot layouts exist, with and without a channel, and the slot categories tell them apart. The
// names are laid out first and then matched to the slots by position.
void readRunEvent(TwsStepReading& reading) {
    const SlotReader& slots = reading.slots();
    const std::size_t n = reading.count();
    std::vector<std::string> names = {"group", "project", "eventName"};
    // Three list slots in a row are channel, scope and delivery. Without a channel, only slots 3
    // and 4 are scope and delivery, and slot 5 is "ttl", so every later name moves up by one.
    if (slots.category(3) == "list" && slots.category(4) == "list" && slots.category(5) == "list") {
        names.push_back("channel");
    }
    names.insert(names.end(), {"scope", "delivery", "ttl"});
    // Stops at the shorter of the two, so a short slot list simply leaves the last names unset.
    for (std::size_t i = 0; i < n && i < names.size(); ++i) {
        const std::string& name = names[i];
        const std::int32_t id = slots.id(i);
        if (name == "channel" || name == "scope" || name == "delivery") {
            // These three are fixed choices stored as a number in the slot's id. A number with no
            // text here gives null and is reported below, and that parameter stays unset.
            const char* text = name == "channel" && id == 0    ? "WIFI_GPRS"
                               : name == "scope" && id == 0    ? "EXTERNAL"
                               : name == "delivery" && id == 0 ? "PUBLISH_SUBSCRIBE"
                               : name == "delivery" && id == 1 ? "REQUEST_RESPONSE"
                                                               : nullptr;
            if (text != nullptr) {
                reading.param(name) = std::string(text);
            } else {
                reading.error("RunEvent: invalid " + name + " value " + std::to_string(id));
            }
        } else {
            reading.param(name) = slots.value(i);
        }
    }
    // The layout decides where the arguments begin: nine slots with a channel have seven names, so
    // slots 7 and 8 are arguments; without one there are six names, and slots 6 to 8 are.
    if (n > names.size()) {
        reading.param("args") = refsFrom(slots, names.size(), n);
    }
}

// The timeout is optional: with one slot only "id" is set.
void readSemaphoreTake(TwsStepReading& reading) {
    if (reading.count() >= 1) {
        reading.param("id") = reading.slots().value(0);
        if (reading.count() >= 2) {
            reading.param("timeout") = reading.slots().value(1);
        }
    }
}

// All four slots are needed, in the order left, right, operator, result; with fewer, nothing is
// set.
void readMath(TwsStepReading& reading) {
    const SlotReader& slots = reading.slots();
    if (reading.count() < 4) {
        return;
    }
    reading.param("left") = slots.value(0);
    reading.param("right") = slots.value(1);
    // An unknown operator is reported, but the operands and the result are still set.
    if (const auto op = TwsNameLookups(reading.state()).getMathOp(slots.id(2))) {
        reading.param("op") = *op;
    } else {
        reading.error("Action 'Math': unknown math operator " + std::to_string(slots.id(2)));
    }
    reading.param("result") = slots.value(3);
}

void readMessage(TwsStepReading& reading) {
    readHeadAndArguments(reading, "message", 0);
}

void readCommand(TwsStepReading& reading) {
    readHeadAndArguments(reading, "command", 0);
}

// The phone takes slot 0, so the message is the head at slot 1 and its arguments start at slot 2.
// With a single slot, only the phone is set.
void readSms(TwsStepReading& reading) {
    if (reading.count() >= 1) {
        reading.param("phone") = reading.slots().value(0);
    }
    readHeadAndArguments(reading, "message", 1);
}

void readScript(TwsStepReading& reading) {
    if (reading.count() < 1) {
        return;
    }
    const SlotReader& slots = reading.slots();
    const TwsReaderState& state = reading.state();
    const std::string name = TwsVarNames(state).getVarName(slots.category(0), slots.id(0));
    // The container's name is swapped for the program's name of the script; a script that the
    // table lacks keeps the container's name.
    const auto named = state.scriptNames.find(name);
    reading.param("script") = ast::Ref{ast::RefKind::Script, named != state.scriptNames.end() ? named->second : name};
}

void readWriteTag(TwsStepReading& reading) {
    if (reading.count() >= 2) {
        // The tag number is the slot's id less 98, so 98 gives "USER_TAG0" and 101 gives
        // "USER_TAG3". The id is widened first because subtracting from a very low 32-bit value
        // would overflow.
        reading.param("tag") = "USER_TAG" + std::to_string(static_cast<std::int64_t>(reading.slots().id(0)) - 98);
        reading.param("value") = reading.slots().value(1);
    }
}

void readInitCan(TwsStepReading& reading) {
    const SlotReader& slots = reading.slots();
    const std::size_t n = reading.count();
    // The bus is in slot 2, so a list of one or two slots gives "CAN0".
    readBus(reading, 2);
    // `TwsStepBuilder::buildStep` has already run `checkSelfReception` on this object and does not
    // call the reader when that fails, so the id is passed on without another range test.
    if (n >= 4) {
        reading.param("self_reception") = slots.id(3);
    }
    if (n >= 1) {
        reading.param("bitrate") = slots.value(0);
    }
    if (n >= 2) {
        // Only 0 and 1 are taken. Any other value is reported and leaves "allow_send" unset, while
        // the parameters set before it stay.
        const std::int32_t allow = slots.id(1);
        if (allow < 0 || allow > 1) {
            reading.error("Action 'InitCan': invalid send permission " + std::to_string(allow));
            return;
        }
        reading.param("allow_send") = allow;
    } else {
        // Without a permission slot the parameter is still written, as 0. The explicit type keeps
        // it the same 32-bit integer kind as the value in the other branch.
        reading.param("allow_send") = std::int32_t{0};
    }
}

void readSendCan(TwsStepReading& reading) {
    // The bus comes after the five frame fields, so a list of up to five slots gives "CAN0".
    readBus(reading, 5);
    for (std::size_t j = 0; j < reading.count() && j < CAN_FRAME_FIELDS.size(); ++j) {
        // The format is a coded number that must become its name, unlike the other fields, which
        // are taken as values.
        if (j == 1) {
            readFrameFormat(reading, 1);
        } else {
            reading.param(CAN_FRAME_FIELDS[j]) = reading.slots().value(j);
        }
    }
}

// The frame fields of a CAN reception action in slot order, then its bus.
void readCanFields(TwsStepReading& reading, const std::vector<std::string>& fields, std::size_t busSlot) {
    const SlotReader& slots = reading.slots();
    const std::size_t n = reading.count();
    // Fields beyond the slot list stay unset. "format" is found by name here, since its position
    // differs from one action to another or it is absent.
    for (std::size_t j = 0; j < n && j < fields.size(); ++j) {
        if (fields[j] == "format") {
            readFrameFormat(reading, j);
        } else {
            reading.param(fields[j]) = slots.value(j);
        }
    }
    // The old spelling's three-slot form names no bus.
    const bool shortLegacyForm = reading.action() == "RecieveCanMessage" && n == 3 &&
                                 slots.rawCategories().is_array() && slots.rawCategories().size() == 3;
    // In that form slot 4 is missing, and `readBus` would take this as interface 0 and write a
    // "CAN0" the container never named. The category list must have three entries too, so a
    // three-slot list with other categories still gets the default bus.
    if (!shortLegacyForm) {
        readBus(reading, busSlot);
    }
}

void readCanFilter(TwsStepReading& reading) {
    // The last number is the bus slot, right after the listed fields; a field added to the list
    // has to move it along.
    readCanFields(reading, {"id", "mask", "format"}, 3);
}

void readCanReception(TwsStepReading& reading) {
    readCanFields(reading, {"enabled"}, 1);
}

void readReceiveCan(TwsStepReading& reading) {
    // The length comes last here and there is no format, unlike the order used for sending.
    readCanFields(reading, {"id", "low", "high", "length"}, 4);
}

// Takes exactly two slots, both as references, because a source variable and a signal are named
// here rather than given as values.
void readSaveParameter(TwsStepReading& reading) {
    if (reading.count() == 2) {
        reading.param("source") = reading.slots().ref(0);
        reading.param("parameter") = reading.slots().ref(1);
    } else {
        reading.error("SaveParameter requires a source variable and a signal reference");
    }
}

void readTarFilter(TwsStepReading& reading) {
    const SlotReader& slots = reading.slots();
    const std::size_t n = reading.count();
    // Source, interpolation and destination take three slots and each point two, so the count is
    // odd, and at least five with one point.
    if (n < 5 || n % 2 != 1) {
        reading.error("TarFilter requires source, interpolation, complete x/y point pairs and a destination");
        return;
    }
    reading.param("source") = slots.ref(0);
    reading.param("interpolation") = slots.ref(1);
    std::vector<ast::ScalarValue> points;
    // The bound leaves out the last slot, which is the destination. With seven slots, slots 2 to 5
    // form two x/y pairs and slot 6 is the target.
    for (std::size_t i = 2; i + 1 < n; ++i) {
        points.emplace_back(slots.ref(i));
    }
    reading.param("points") = std::move(points);
    reading.param("target") = slots.ref(n - 1);
}

void readParseCan(TwsStepReading& reading) {
    const SlotReader& slots = reading.slots();
    const std::size_t n = reading.count();
    // Two data words and groups of four: 6, 10 and 14 slots pass, while 8 would leave a group
    // incomplete.
    if (n < 6 || n % 4 != 2) {
        reading.error("ParseCanMessage requires two data words and complete groups of four field parameters");
        return;
    }
    reading.param("low") = slots.value(0);
    reading.param("high") = slots.value(1);
    std::vector<ast::ScalarValue> fields;
    // Each turn starts at a group's first slot; with ten slots the groups begin at 2 and 6.
    for (std::size_t j = 2; j + 3 < n; j += 4) {
        const std::int32_t endian = slots.id(j + 3);
        if (endian != 0 && endian != 1) {
            reading.error("ParseCanMessage: invalid endian " + std::to_string(endian));
            // The whole group is dropped before any part of it is added, so the flat "fields" list
            // keeps its length a multiple of four. The remaining groups are still read.
            continue;
        }
        // Four entries per group, always in this order: a reference, two plain numbers taken from
        // the slot ids, and the byte order as text.
        fields.emplace_back(slots.ref(j));
        fields.emplace_back(slots.id(j + 1));
        fields.emplace_back(slots.id(j + 2));
        fields.emplace_back(std::string(endian == 0 ? "LITTLE" : "BIG"));
    }
    reading.param("fields") = std::move(fields);
}

void readMakePhoto(TwsStepReading& reading) {
    const SlotReader& slots = reading.slots();
    // The range test comes before the id is used as an index; outside 0 to 2 "port" is left unset.
    if (reading.count() >= 1 && slots.id(0) >= 0 && slots.id(0) <= 2) {
        reading.param("port") = std::string(SERIAL_PORTS[static_cast<std::size_t>(slots.id(0))]);
    }
}

void readSetSim(TwsStepReading& reading) {
    const SlotReader& slots = reading.slots();
    // The test guards the index into the two names; with another id "simCard" is left unset.
    if (reading.count() >= 1 && slots.id(0) >= 0 && slots.id(0) <= 1) {
        reading.param("simCard") = std::string(SIM_CARDS[static_cast<std::size_t>(slots.id(0))]);
    }
}

void readPositional(TwsStepReading& reading, const std::vector<const char*>& operands) {
    // All or nothing: one slot for "InitVar" sets neither operand, and slots beyond the named
    // operands are ignored.
    if (reading.count() >= operands.size()) {
        for (std::size_t i = 0; i < operands.size(); ++i) {
            reading.param(operands[i]) = reading.slots().value(i);
        }
    }
}

// Joins three sources into one table. `emplace` leaves an existing key alone, so a reader listed
// here wins over the positional operands, and those win over the catalog.
std::map<std::string, TwsStepReader> allStepReaders() {
    std::map<std::string, TwsStepReader> readers = {
        {"Condition", readCondition},
        {"ConditionWithTimeout", readCondition},
        {"RunEvent", readRunEvent},
        {"SemaphoreTake", readSemaphoreTake},
        {"Math", readMath},
        {"DiagMessage", readMessage},
        {"SendAnswer", readMessage},
        {"RunCommand", readCommand},
        {"SendSMS", readSms},
        {"Script", readScript},
        {"WriteTag", readWriteTag},
        {"InitCan", readInitCan},
        {"SendCanMessage", readSendCan},
        {"AddCanFilter", readCanFilter},
        {"EnableCANReception", readCanReception},
        {"ReceiveCanMessage", readReceiveCan},
        // The spelling of older configurators.
        {"RecieveCanMessage", readReceiveCan},
        {"SaveParameter", readSaveParameter},
        {"TarFilter", readTarFilter},
        {"ParseCanMessage", readParseCan},
        {"MakePhoto", readMakePhoto},
        {"SetSIM", readSetSim},
    };
    for (const auto& [action, operands] : positionalOperands()) {
        // Holds a reference to the operand list, not a copy; this works because the list belongs
        // to the static table in `positionalOperands`.
        readers.emplace(action, [&operands = operands](TwsStepReading& reading) { readPositional(reading, operands); });
    }
    for (const auto& [action, layout] : catalogLayouts()) {
        // One function serves all catalog actions; only the action's name is used here, as the
        // key.
        readers.emplace(action, fillCatalogStep);
    }
    return readers;
}

}  // namespace

// Built on the first call and the same map ever after. `buildStep` relies on this when it compares
// an iterator from one call with the end from another.
const std::map<std::string, TwsStepReader>& stepReaders() {
    static const std::map<std::string, TwsStepReader> readers = allStepReaders();
    return readers;
}

}  // namespace stvcc::adapters
