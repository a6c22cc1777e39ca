// Configurator names and numbers as the schema's block, operator, enumeration and constant texts.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "stvcc/container/TwsReaderState.h"

namespace stvcc::adapters {

// The serial ports by the number a diagram gives them.
inline constexpr std::array<const char*, 3> SERIAL_PORTS = {"RS232_0", "RS232_1", "RS485"};

// The actions that start a chain, each with the event a reader without a schema gives it.
const std::map<std::string, std::string>& builtInTriggerEvents();

// Each look-up prefers the reader's schema and falls back to built-in tables without one. The
// operator look-ups give nothing for an id no table knows.
class TwsNameLookups {
public:
    explicit TwsNameLookups(const TwsReaderState& state) : m_state(state) {}

    std::string actionNameToBlockId(const std::string& actionName) const;
    std::string triggerNameToEvent(const std::string& triggerName) const;
    std::optional<std::string> getCompareOp(std::int32_t id) const;
    std::optional<std::string> getMathOp(std::int32_t id) const;
    std::optional<std::string> enumNameById(const std::string& enumName, std::int32_t id) const;
    // The text of a container constant by its container name; the name itself when it is none.
    std::string lookupConstStringValue(const std::string& name) const;

private:
    const TwsReaderState& m_state;
};

}  // namespace stvcc::adapters
