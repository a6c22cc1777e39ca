// The linear program: device numbers, tables and chains of actions as the device image lays them out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "stvcc/ast/ImageLimits.h"

namespace stvcc::linear {

// Device numbers: a constant-table cell i is CONST_BASE + i, a global-table cell GLOBAL_BASE + i,
// a device local constant n LOCAL_CONST_BASE + n. Each range holds MAX_TABLE_CELLS numbers.
inline constexpr std::uint16_t CONST_BASE = 0x8000;
inline constexpr std::uint16_t GLOBAL_BASE = 0xC000;
inline constexpr std::uint16_t LOCAL_CONST_BASE = 0x4000;
inline constexpr std::size_t MAX_TABLE_CELLS = ast::MAX_TABLE_CELLS;

// Codes of the back end's own errors, clear of the graph and flow-analysis codes (1003 to 1101).
inline constexpr std::int32_t LINEARIZER_ERROR = ast::TABLE_LIMIT_ERROR;  // a value the device tables or words cannot hold
inline constexpr std::int32_t IMAGE_LIMIT_ERROR = ast::IMAGE_LIMIT_ERROR;  // a count beyond its image field

enum class VarType : std::uint16_t { Int = 0, Float = 1, String = 2, Script = 3 };

// One cell of the constant or global table.
struct Variable {
    VarType type = VarType::Int;
    std::vector<std::uint8_t> value;

    bool operator==(const Variable&) const = default;
};

struct Action {
    std::uint8_t opcode = 0;
    std::vector<std::uint16_t> params;

    bool operator==(const Action&) const = default;
};

// A successor slot of an action that the image writer fills with the target's action number.
struct PendingJump {
    std::size_t actionIndex = 0;
    std::uint16_t target = 0;  // the target's action number (its index + 1); 0: the target has no action
    int kind = 0;              // 0 both slots, 1 Then, 2 Else

    bool operator==(const PendingJump&) const = default;
};

struct LinearChain {
    std::uint16_t triggerId = 0;
    std::vector<std::uint16_t> triggerParams;
    std::vector<Action> actions;
    std::vector<PendingJump> pendingJumps;

    bool operator==(const LinearChain&) const = default;
};

// Compiled script images by script name, for the script cells of the constant table.
using CompiledScripts = std::map<std::string, std::vector<std::uint8_t>>;

// The program as the device image lays it out.
struct LinearProgram {
    std::uint16_t version = 0;
    std::vector<Variable> consts;
    std::vector<Variable> globals;
    std::vector<LinearChain> chains;
    std::map<std::string, std::uint16_t> constIndex;   // name -> position in `consts`
    std::map<std::string, std::uint16_t> globalIndex;  // name or literal key -> position in `globals`

    bool operator==(const LinearProgram&) const = default;
};

}  // namespace stvcc::linear
