// One diagram object as one step: its block and its parameters.
#include <array>
#include <map>
#include <vector>

#include "stvcc/adapters/validators/InlineIntegerChecks.h"
#include "stvcc/container/TwsCatalog.h"
#include "stvcc/container/TwsDocument.h"
#include "stvcc/container/TwsSlots.h"
#include "stvcc/container/TwsToAstParser.h"

namespace stvcc::adapters {

namespace {

// Indexed by slot number in SendCanMessage, so the order is the slot order. Index 1, the format,
// is turned into a word by frameFormat instead of being copied.
constexpr std::array<const char*, 5> CAN_FRAME_FIELDS = {"id", "format", "length", "low", "high"};
// Indexed by the slot's number; the range check in the SetSIM branch must match the size of this
// array.
constexpr std::array<const char*, 2> SIM_CARDS = {"SIM0", "SIM1"};

// Actions whose slots are, in order, the operands named here; a shorter slot list sets none.
const std::map<std::string, std::vector<const char*>>& positionalOperands() {
    // Built once, on first use. Slots past the listed operands are ignored: a third slot of
    // ChangeOutput goes nowhere.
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

// Covers the half-open range from first up to but excluding end, and gives an empty list when
// first is not below end. The elements are references by type, so an argument does not turn into
// literal text here.
std::vector<ast::Ref> refsFrom(const SlotReader& slots, std::size_t first, std::size_t end) {
    std::vector<ast::Ref> refs;
    for (std::size_t i = first; i < end; ++i) {
        refs.push_back(slots.ref(i));
    }
    return refs;
}

}  // namespace

// Problems are reported through emitError while the step is still returned with whatever was
// filled in so far, so a returned step does not mean success; the diagnostics tell. Each action
// falls into exactly one branch of the long chain below, and the first match wins.
ast::Step TwsToAstParser::buildStep(const Json& object) {
    ast::Step step;
    const std::string action = twsTextMember(object, "actionName");
    step.blockName = actionNameToBlockId(action);

    // self_reception is checked on the raw JSON, before the slots are read, because it must be an
    // inline integer and not a variable number. With fewer than four ids the check is skipped and
    // the parameter is left out further down.
    if (action == "InitCan" && object.contains("parametersVarIds") && object["parametersVarIds"].is_array() &&
        object["parametersVarIds"].size() >= 4) {
        // One arm of the conditional is a temporary, so the result is a copy whose life this
        // reference extends. A missing member becomes an empty array, which the size test below
        // then rejects.
        const Json& categories =
            object.contains("parametersVarCategories") ? object["parametersVarCategories"] : Json::array();
        if (!categories.is_array() || categories.size() < 4 || categories[3] != Json("list")) {
            emitError("Action 'InitCan': self_reception requires the list category");
            return step;
        }
        // Stays null when there is no schema, no init_can block or no self_reception field. All
        // three end in the same error, so a reader without a schema rejects an InitCan that has
        // four or more ids.
        const schema::ParamDef* field = nullptr;
        if (m_schema != nullptr) {
            const auto block = m_schema->blocks.find("init_can");
            if (block != m_schema->blocks.end()) {
                const auto found = block->second.fields.find("self_reception");
                field = found != block->second.fields.end() ? &found->second : nullptr;
            }
        }
        if (field == nullptr) {
            emitError("Action 'InitCan': schema does not define self_reception");
            return step;
        }
        // There is no emitError on failure because the validator receives m_diagnostics to report
        // into.
        if (!validators::validateInlineIntegerJson(object["parametersVarIds"][3], *field, "InitCan.self_reception",
                                                   m_diagnostics)) {
            return step;
        }
    }

    const SlotReader slots(*this, object);
    // Reading goes on after this error, so other problems of the same object can still be reported
    // in the same run.
    if (!slots.placeable()) {
        emitError("Action '" + action +
                  "': parametersVarIds has an unreadable slot before a readable one, so its parameters cannot be placed");
    }
    const std::size_t n = slots.size();
    // An alias into the step being returned: each write below lands in the result directly.
    ast::ParamMap& params = step.params;

    // A message or command: the head slot, written out as text when it names a plain string
    // constant, then the remaining slots as arguments.
    const auto headAndArguments = [&](const char* name, std::size_t k) {
        if (n <= k) {
            return;
        }
        // The head starts as whatever the slot reads as; just a reference to a constant is looked
        // at further, and a literal or another kind of reference is stored as it is.
        ast::Value head = slots.value(k);
        if (const auto* ref = std::get_if<ast::Ref>(&head); ref != nullptr && ref->kind == ast::RefKind::Const) {
            const std::string constName = getVarName(slots.category(k), slots.id(k));
            const std::string text = lookupConstStringValue(constName);
            // A constant that is mandatory or already kept stays a reference. Recording its name
            // in m_keptConsts makes later uses stay references too, so the outcome for one
            // constant can depend on the order in which steps are built.
            if (isMandatoryConst(text) || m_keptConsts.count(constName) != 0) {
                m_keptConsts.insert(constName);
            } else {
                // ref points into head, so it must not be used after this assignment replaces the
                // reference with text.
                head = text;
            }
        }
        params[paramName(name)] = std::move(head);
        // For SendSMS k is 1: with four slots, slot 0 is the phone, slot 1 the message, and slots
        // 2 and 3 become args. Without further slots args is not set at all.
        if (n > k + 1) {
            params[paramName("args")] = refsFrom(slots, k + 1, n);
        }
    };
    const auto bus = [&](std::size_t busSlot) {
        // A missing slot means interface 0, so a short slot list still gets CAN0. A number of 2
        // gives CAN2, while 3 is reported and leaves bus unset.
        const std::int32_t b = n > busSlot ? slots.id(busSlot) : 0;
        if (b < 0 || b > 2) {
            emitError("Action '" + action + "': invalid CAN interface " + std::to_string(b));
        } else {
            params[paramName("bus")] = "CAN" + std::to_string(b);
        }
    };
    // Does not check the slot count itself; its callers pass an index below n.
    const auto frameFormat = [&](std::size_t slot) {
        const std::int32_t format = slots.id(slot);
        if (format == 0 || format == 1) {
            params[paramName("format")] = std::string(format == 1 ? "EXTENDED" : "STANDARD");
        } else {
            emitError("Action '" + action + "': invalid frame format " + std::to_string(format));
        }
    };
    // Needs at least three slots, which the caller checks. An unknown operator is reported, but
    // left and right stay set.
    const auto compareOp = [&]() {
        const auto op = getCompareOp(slots.id(2));
        if (op) {
            params[paramName("op")] = *op;
        } else {
            emitError("Action '" + action + "': unknown comparison operator " + std::to_string(slots.id(2)));
        }
    };

    if (action == "Condition" || action == "ConditionWithTimeout") {
        if (n >= 3) {
            params[paramName("left")] = slots.value(0);
            params[paramName("right")] = slots.value(1);
            compareOp();
            if (action == "ConditionWithTimeout" && n >= 4) {
                params[paramName("timeout")] = slots.value(3);
            }
        }
    } else if (action == "RunEvent") {
        std::vector<std::string> names = {"group", "project", "eventName"};
        // The long form has a channel in slot 3, which moves scope and delivery to slots 4 and 5.
        // In the short form slot 5 is the ttl, so its category tells the two forms apart, and
        // testing slots 3 and 4 alone would not.
        if (slots.category(3) == "list" && slots.category(4) == "list" && slots.category(5) == "list") {
            names.push_back("channel");
        }
        names.insert(names.end(), {"scope", "delivery", "ttl"});
        for (std::size_t i = 0; i < n && i < names.size(); ++i) {
            const std::string& name = names[i];
            const std::int32_t id = slots.id(i);
            if (name == "channel" || name == "scope" || name == "delivery") {
                // These three hold a fixed choice, not a variable, so the slot's number is
                // translated directly. Numbers without a word here leave text null, which is
                // reported and leaves the parameter unset.
                const char* text = name == "channel" && id == 0    ? "WIFI_GPRS"
                                   : name == "scope" && id == 0    ? "EXTERNAL"
                                   : name == "delivery" && id == 0 ? "PUBLISH_SUBSCRIBE"
                                   : name == "delivery" && id == 1 ? "REQUEST_RESPONSE"
                                                                   : nullptr;
                if (text != nullptr) {
                    params[paramName(name)] = std::string(text);
                } else {
                    emitError("RunEvent: invalid " + name + " value " + std::to_string(id));
                }
            } else {
                params[paramName(name)] = slots.value(i);
            }
        }
        // Arguments start after the last named slot: at slot 7 with a channel, at slot 6 without.
        // Nine slots in the long form thus give two arguments, slots 7 and 8.
        if (n > names.size()) {
            params[paramName("args")] = refsFrom(slots, names.size(), n);
        }
    } else if (action == "SemaphoreTake") {
        if (n >= 1) {
            params[paramName("id")] = slots.value(0);
            if (n >= 2) {
                params[paramName("timeout")] = slots.value(1);
            }
        }
    } else if (action == "Math") {
        // The operator sits in slot 2, between the operands and the result in slot 3. When it is
        // unknown the other three parameters are still set.
        if (n >= 4) {
            params[paramName("left")] = slots.value(0);
            params[paramName("right")] = slots.value(1);
            const auto op = getMathOp(slots.id(2));
            if (op) {
                params[paramName("op")] = *op;
            } else {
                emitError("Action 'Math': unknown math operator " + std::to_string(slots.id(2)));
            }
            params[paramName("result")] = slots.value(3);
        }
    } else if (action == "DiagMessage" || action == "SendAnswer") {
        headAndArguments("message", 0);
    } else if (action == "RunCommand") {
        headAndArguments("command", 0);
    } else if (action == "SendSMS") {
        if (n >= 1) {
            params[paramName("phone")] = slots.value(0);
        }
        headAndArguments("message", 1);
    } else if (action == "Script") {
        if (n >= 1) {
            const std::string name = getVarName(slots.category(0), slots.id(0));
            const auto named = m_scriptNames.find(name);
            // The program name assigned to the script is preferred; a script without one is
            // referenced by its container name.
            params[paramName("script")] = ast::Ref{ast::RefKind::Script, named != m_scriptNames.end() ? named->second : name};
        }
    } else if (action == "Finish" || action == "SavePoint") {
        // No parameters.
    } else if (action == "WriteTag") {
        if (n >= 2) {
            // Tag numbers start at 98: 98 gives USER_TAG0 and 100 gives USER_TAG2. Widening to 64
            // bits first keeps the subtraction from overflowing for a very low number.
            params[paramName("tag")] = "USER_TAG" + std::to_string(static_cast<std::int64_t>(slots.id(0)) - 98);
            params[paramName("value")] = slots.value(1);
        }
    } else if (action == "InitCan") {
        bus(2);
        if (n >= 4) {
            // The slot's number is itself the value, as the inline integer check above requires,
            // so id is used and not value.
            params[paramName("self_reception")] = slots.id(3);
        }
        if (n >= 1) {
            params[paramName("bitrate")] = slots.value(0);
        }
        if (n >= 2) {
            const std::int32_t allow = slots.id(1);
            if (allow < 0 || allow > 1) {
                emitError("Action 'InitCan': invalid send permission " + std::to_string(allow));
                // Leaves with bus, bitrate and any self_reception already set; just allow_send is
                // missing.
                return step;
            }
            params[paramName("allow_send")] = allow;
        } else {
            params[paramName("allow_send")] = std::int32_t{0};
        }
    } else if (action == "SendCanMessage") {
        bus(5);
        for (std::size_t j = 0; j < n && j < CAN_FRAME_FIELDS.size(); ++j) {
            if (j == 1) {
                frameFormat(1);
            } else {
                params[paramName(CAN_FRAME_FIELDS[j])] = slots.value(j);
            }
        }
    } else if (action == "AddCanFilter" || action == "EnableCANReception" || action == "ReceiveCanMessage" ||
               action == "RecieveCanMessage") {
        // The bus slot comes right after the last field in each form, so busSlot equals the length
        // of fields. A field added to a list must move its bus slot as well.
        std::vector<std::string> fields;
        std::size_t busSlot = 0;
        if (action == "AddCanFilter") {
            fields = {"id", "mask", "format"};
            busSlot = 3;
        } else if (action == "EnableCANReception") {
            fields = {"enabled"};
            busSlot = 1;
        } else {
            // Here the length comes last, unlike in SendCanMessage, where it precedes the data
            // words.
            fields = {"id", "low", "high", "length"};
            busSlot = 4;
        }
        for (std::size_t j = 0; j < n && j < fields.size(); ++j) {
            if (fields[j] == "format") {
                frameFormat(j);
            } else {
                params[paramName(fields[j])] = slots.value(j);
            }
        }
        // This spelling with exactly three slots and three categories carries no interface, so bus
        // stays unset rather than defaulting to CAN0.
        const bool shortLegacyForm = action == "RecieveCanMessage" && n == 3 && slots.rawCategories().is_array() &&
                                     slots.rawCategories().size() == 3;
        if (!shortLegacyForm) {
            bus(busSlot);
        }
    } else if (action == "SaveParameter") {
        if (n == 2) {
            params[paramName("source")] = slots.ref(0);
            params[paramName("parameter")] = slots.ref(1);
        } else {
            emitError("SaveParameter requires a source variable and a signal reference");
        }
    } else if (action == "TarFilter") {
        // Source, interpolation and target take three slots and each point two, so a complete list
        // is odd and has at least five.
        if (n >= 5 && n % 2 == 1) {
            params[paramName("source")] = slots.ref(0);
            params[paramName("interpolation")] = slots.ref(1);
            std::vector<ast::ScalarValue> points;
            // Stops before the last slot, which is the target. With seven slots, slots 2 to 5 form
            // two points and slot 6 is the target.
            for (std::size_t i = 2; i + 1 < n; ++i) {
                points.emplace_back(slots.ref(i));
            }
            params[paramName("points")] = std::move(points);
            params[paramName("target")] = slots.ref(n - 1);
        } else {
            emitError("TarFilter requires source, interpolation, complete x/y point pairs and a destination");
        }
    } else if (action == "ParseCanMessage") {
        // Two data words plus groups of four leave a remainder of 2: six slots hold one group, ten
        // hold two, starting at slots 2 and 6.
        if (n >= 6 && n % 4 == 2) {
            params[paramName("low")] = slots.value(0);
            params[paramName("high")] = slots.value(1);
            std::vector<ast::ScalarValue> fields;
            for (std::size_t j = 2; j + 3 < n; j += 4) {
                const std::int32_t endian = slots.id(j + 3);
                if (endian != 0 && endian != 1) {
                    emitError("ParseCanMessage: invalid endian " + std::to_string(endian));
                    // The endian is checked before anything is appended, so a bad group is dropped
                    // whole and the flat list stays a multiple of four. Later groups are still
                    // read.
                    continue;
                }
                fields.emplace_back(slots.ref(j));
                fields.emplace_back(slots.id(j + 1));
                fields.emplace_back(slots.id(j + 2));
                fields.emplace_back(std::string(endian == 0 ? "LITTLE" : "BIG"));
            }
            params[paramName("fields")] = std::move(fields);
        } else {
            emitError("ParseCanMessage requires two data words and complete groups of four field parameters");
        }
    } else if (action == "MakePhoto") {
        // The range test guards the array index; a number outside 0 to 2 leaves the port unset.
        if (n >= 1 && slots.id(0) >= 0 && slots.id(0) <= 2) {
            params[paramName("port")] = std::string(SERIAL_PORTS[static_cast<std::size_t>(slots.id(0))]);
        }
    } else if (const auto positional = positionalOperands().find(action); positional != positionalOperands().end()) {
        if (n >= positional->second.size()) {
            for (std::size_t i = 0; i < positional->second.size(); ++i) {
                params[paramName(positional->second[i])] = slots.value(i);
            }
        }
    } else if (catalogLayouts().count(action) != 0) {
        // Reached just for actions no branch above has taken, so a catalog layout cannot override
        // a hand-written branch. SetSIM comes after it, so there a catalog layout would win.
        fillCatalogStep(step, action, slots);
    } else if (action == "SetSIM") {
        if (n >= 1 && slots.id(0) >= 0 && slots.id(0) <= 1) {
            params[paramName("simCard")] = std::string(SIM_CARDS[static_cast<std::size_t>(slots.id(0))]);
        }
    }
    // An action that matched no branch also ends here, with its block name and no parameters.
    return step;
}

}  // namespace stvcc::adapters
