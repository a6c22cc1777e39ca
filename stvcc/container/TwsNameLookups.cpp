// Configurator names and numbers as the schema's block, operator, enumeration and constant texts.
#include <array>

#include "stvcc/container/TwsDocument.h"
#include "stvcc/container/TwsToAstParser.h"
#include "stvcc/container/TwsValues.h"

namespace stvcc::adapters {

namespace {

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

constexpr std::array<const char*, 12> COMPARE_OPS = {"GT", "LT", "LE", "GE", "EQ", "NE",
                                                     "EQ", "EQ", "EQ", "EQ", "EQ", "EQ"};
constexpr std::array<const char*, 12> MATH_OPS = {"MUL", "DIV", "MOD", "ADD", "SUB",  "SHL",
                                                  "SHR", "AND", "XOR", "OR",  "LAND", "LOR"};

}  // namespace

std::string TwsToAstParser::actionNameToBlockId(const std::string& actionName) const {
    if (m_schema != nullptr) {
        const auto& aliases = m_schema->twsCompat.actionNameAliases;
        const auto found = aliases.find(actionName);
        return found != aliases.end() ? found->second : actionName;
    }
    const auto found = builtInBlocks().find(actionName);
    return found != builtInBlocks().end() ? found->second : toLower(actionName);
}

std::optional<std::string> TwsToAstParser::getCompareOp(std::int32_t id) const {
    if (auto name = enumNameById("CompareOp", id)) {
        return name;
    }
    if (id >= 0 && static_cast<std::size_t>(id) < COMPARE_OPS.size()) {
        return COMPARE_OPS[static_cast<std::size_t>(id)];
    }
    // An unknown code once became EQ silently, turning the condition into another one.
    return std::nullopt;
}

std::optional<std::string> TwsToAstParser::getMathOp(std::int32_t id) const {
    if (auto name = enumNameById("MathOp", id)) {
        return name;
    }
    if (id >= 0 && static_cast<std::size_t>(id) < MATH_OPS.size()) {
        return MATH_OPS[static_cast<std::size_t>(id)];
    }
    return std::nullopt;
}

std::optional<std::string> TwsToAstParser::enumNameById(const std::string& enumName, std::int32_t id) const {
    if (m_schema == nullptr) {
        return std::nullopt;
    }
    const auto found = m_schema->enums.find(enumName);
    if (found == m_schema->enums.end()) {
        return std::nullopt;
    }
    for (const auto& [name, value] : found->second.values) {
        if (value.id == id) {
            return name;
        }
    }
    return std::nullopt;
}

std::string TwsToAstParser::lookupConstStringValue(const std::string& name) const {
    // Indexed once per conversion: a diagram may ask for a text at every slot.
    const auto found = m_constEntryByName.find(name);
    if (found == m_constEntryByName.end()) {
        return name;
    }
    return twsTextMember(twsListEntry(m_varsJson, found->second, "vars"), "value");
}

}  // namespace stvcc::adapters
