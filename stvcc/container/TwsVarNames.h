// The names of container variables: by the category and number a slot gives, and in the program.
#pragma once

#include <cstdint>
#include <string>

#include "stvcc/container/TwsReaderState.h"

namespace stvcc::adapters {

// Reads the variable tables once they are filled; changes nothing.
class TwsVarNames {
public:
    explicit TwsVarNames(const TwsReaderState& state) : m_state(state) {}

    // The container name of the variable a slot means, or a generated one; never a program name.
    std::string getVarName(const std::string& category, std::int32_t number) const;
    // A global's program name: its own unless it is unusable in program text.
    std::string twcGlobalName(const std::string& containerName) const;
    // True when a script or a global has exactly this container name.
    bool sharesRawName(const std::string& name) const;
    // A local constant's firmware id by its container row; the row itself without a schema.
    std::int32_t localConstIdFromContainer(std::int32_t row) const;

private:
    const TwsReaderState& m_state;
};

}  // namespace stvcc::adapters
