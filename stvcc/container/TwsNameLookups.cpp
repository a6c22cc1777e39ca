// Configurator names and numbers as the schema's block, operator, enumeration and constant texts.
#include "stvcc/container/TwsNameLookups.h"

#include <array>
#include <map>

#include "stvcc/container/TwsDocument.h"
#include "stvcc/container/TwsValues.h"

namespace stvcc::adapters {

namespace {

// Read only when there is no schema. Two spellings of the receive action lead to the same block,
// so either one in a diagram gives "receive_can".
const std::map<std::string, std::string>& builtInBlocks() {
    static const std::map<std::string, std::string> blocks = {
        {"Condition", "if"},
        {"ConditionWithTimeout", "wait_until"},
        {"RunEvent", "run_event"},
        {"InitVar", "set"},
        {"Delay", "delay"},
        {"SavePoint", "save_point"},
        {"ChangeOutput", "setOutput"},
        {"PlayAudioFile", "playAudioFile"},
        {"SetFlagOfInvalidCoordinates", "setFlagOfInvalidCoordinates"},
        {"Math", "math"},
        {"DiagMessage", "diag"},
        {"Script", "script"},
        {"Finish", "return"},
        {"SendAnswer", "send_answer"},
        {"WriteTag", "write_tag"},
        {"InitCan", "init_can"},
        {"SendCanMessage", "send_can"},
        {"ParseCanMessage", "parse_can"},
        {"TarFilter", "tar_filter"},
        {"SaveParameter", "save_parameter"},
        {"AddCanFilter", "add_can_filter"},
        {"EnableCANReception", "enable_can_reception"},
        {"ReceiveCanMessage", "receive_can"},
        {"RecieveCanMessage", "receive_can"},
        {"SemaphoreTake", "semaphore_take"},
        {"SemaphoreGive", "semaphore_give"},
    };
    return blocks;
}

// The position is the id: 0 is GT, 3 is GE, and 6 to 11 all read as EQ. Reordering the entries
// would change the meaning of stored conditions.
constexpr std::array<const char*, 12> COMPARE_OPS = {"GT", "LT", "LE", "GE", "EQ", "NE",
                                                     "EQ", "EQ", "EQ", "EQ", "EQ", "EQ"};
// Also indexed by id, from 0 for MUL to 11 for LOR, so entries must keep their places.
constexpr std::array<const char*, 12> MATH_OPS = {"MUL", "DIV", "MOD", "ADD", "SUB",  "SHL",
                                                  "SHR", "AND", "XOR", "OR",  "LAND", "LOR"};

// A configurator name in the schema's words: the schema's alias or the name itself; without a
// schema, the built-in table's entry or the name in lower case.
std::string schemaName(const std::map<std::string, std::string>* aliases,
                       const std::map<std::string, std::string>& builtIn, const std::string& name) {
    // Once there is a schema the built-in table is not consulted, even for a name without an
    // alias, which is returned with its case unchanged. Without a schema "InitVar" becomes "set",
    // and a name the table lacks is only put in lower case.
    if (aliases != nullptr) {
        const auto found = aliases->find(name);
        return found != aliases->end() ? found->second : name;
    }
    const auto found = builtIn.find(name);
    return found != builtIn.end() ? found->second : toLower(name);
}

}  // namespace

// The keys matter even with a schema, because isChainHead uses them to decide which objects may
// start a chain; an action added here becomes a possible head. The values are used only by
// triggerNameToEvent without a schema.
const std::map<std::string, std::string>& builtInTriggerEvents() {
    static const std::map<std::string, std::string> events = {
        {"DeviceStart", "device_start"},   {"IncomingSMS", "incoming_sms"},     {"IncomingCall", "incoming_call"},
        {"RS485Handler", "rs485_data"},    {"IncomingCommand", "incoming_command"}, {"PanicButton", "panic_button"},
        {"GetParameter", "get_parameter"}, {"MakePhotoEvent", "make_photo"},    {"IridiumRingAlert", "iridium_alert"},
        {"IncomingEvent", "incoming_event"}, {"TimerExpired", "timer"},
    };
    return events;
}

std::string TwsNameLookups::actionNameToBlockId(const std::string& actionName) const {
    return schemaName(m_state.schema != nullptr ? &m_state.schema->twsCompat.actionNameAliases : nullptr,
                      builtInBlocks(), actionName);
}

std::string TwsNameLookups::triggerNameToEvent(const std::string& triggerName) const {
    return schemaName(m_state.schema != nullptr ? &m_state.schema->twsCompat.triggerNameAliases : nullptr,
                      builtInTriggerEvents(), triggerName);
}

std::optional<std::string> TwsNameLookups::getCompareOp(std::int32_t id) const {
    // The schema's "CompareOp" enumeration comes first. The built-in table answers not only
    // without a schema but also when the schema lacks the enumeration or this id.
    if (auto name = enumNameById("CompareOp", id)) {
        return name;
    }
    if (id >= 0 && static_cast<std::size_t>(id) < COMPARE_OPS.size()) {
        return COMPARE_OPS[static_cast<std::size_t>(id)];
    }
    // An unknown code once became EQ silently, turning the condition into another one.
    return std::nullopt;
}

// Resolves in the same order as getCompareOp: the schema's "MathOp" first, then the table. With
// the table alone 5 gives SHL, while 12 or -1 gives nothing, and the caller has to handle that
// case.
std::optional<std::string> TwsNameLookups::getMathOp(std::int32_t id) const {
    if (auto name = enumNameById("MathOp", id)) {
        return name;
    }
    if (id >= 0 && static_cast<std::size_t>(id) < MATH_OPS.size()) {
        return MATH_OPS[static_cast<std::size_t>(id)];
    }
    return std::nullopt;
}

std::optional<std::string> TwsNameLookups::enumNameById(const std::string& enumName, std::int32_t id) const {
    if (m_state.schema == nullptr) {
        return std::nullopt;
    }
    const auto found = m_state.schema->enums.find(enumName);
    if (found == m_state.schema->enums.end()) {
        return std::nullopt;
    }
    // The enumeration is keyed by name, so finding an id takes a scan; if two names share an id,
    // the first in iteration order is returned.
    for (const auto& [name, value] : found->second.values) {
        if (value.id == id) {
            return name;
        }
    }
    return std::nullopt;
}

std::string TwsNameLookups::lookupConstStringValue(const std::string& name) const {
    // Indexed once per conversion: a diagram may ask for a text at every slot.
    const auto found = m_state.constEntryByName.find(name);
    // A name that is no container constant is returned as its own text, so the caller cannot tell
    // the two cases apart from the result.
    if (found == m_state.constEntryByName.end()) {
        return name;
    }
    // The index holds positions in varsJson, so the two must stay in step. A constant without
    // "value" gives an empty text, not its name, and a "value" that is no string raises a
    // TwsDocumentError.
    return twsTextMember(twsListEntry(m_state.varsJson, found->second, "vars"), "value");
}

}  // namespace stvcc::adapters
