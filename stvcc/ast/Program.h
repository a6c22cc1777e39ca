// The program records: steps, triggers, chains, pages, declarations, configuration and the program itself.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "stvcc/CopySafeVariant.h"
#include "stvcc/Diagnostic.h"
#include "stvcc/ast/Boxed.h"
#include "stvcc/ast/ParamMap.h"
#include "stvcc/ast/Value.h"

namespace stvcc::ast {

struct UiMetadata {
    std::string id;
    std::optional<double> x;
    std::optional<double> y;
};

struct Step;

// A branch is either nested steps (alternative 0) or a single jump to a label (alternative 1).
using Branch = CopySafeVariant<std::vector<Step>, std::string>;
// Most steps have no branch; a branch costs a pointer until there is one.
using OptionalBranch = Boxed<Branch>;

struct StepFields {
    OptionalBranch thenBranch;
    OptionalBranch elseBranch;
    // Few steps carry a label or a jump; each costs a pointer until it has one.
    Boxed<std::string> label;
    Boxed<std::string> gotoTarget;

    bool operator==(const StepFields& other) const;
    bool operator!=(const StepFields& other) const { return !(*this == other); }
};

// Every parsed step has a statement span; the others belong to the few steps with labels and jumps.
struct StepLocation {
    std::optional<Span> statementSpan;
    Boxed<Span> labelSpan;
    Boxed<Span> thenGotoSpan;
    Boxed<Span> elseGotoSpan;
    Boxed<Span> gotoSpan;
};

struct Step {
    std::string blockName;
    ParamMap params;
    StepFields fields;
    // Placement from the editor; program text rarely carries it.
    Boxed<UiMetadata> ui;
    StepLocation location;
    // Marks the "nop" exit step of a scope region that a break jumped to.
    bool regionEnd = false;

    Step() = default;

    // Compares block name, parameters and control flow only; placement, spans and regionEnd are ignored.
    bool operator==(const Step& other) const;
    bool operator!=(const Step& other) const { return !(*this == other); }

    bool isConditional() const { return fields.thenBranch.has_value() || fields.elseBranch.has_value(); }
    bool hasLabel() const { return fields.label.has_value(); }
    bool hasControlFlow() const { return isConditional() || hasLabel(); }
};

// Lists of steps grow by moving them.
static_assert(std::is_nothrow_move_constructible_v<Step>);

struct Trigger {
    std::string event;  // empty: a chain without trigger
    ParamMap params;
    std::optional<UiMetadata> ui;
    std::optional<Span> span;
};

struct EditorChainEdge {
    std::string source;
    std::string target;
    std::uint8_t kind = 0;  // 0 next, 1 then, 2 else
};

struct Chain {
    std::string name;
    Trigger trigger;
    std::vector<Step> steps;
    std::vector<EditorChainEdge> edges;
    std::optional<Span> span;
};

struct Page {
    std::string name;  // empty: chains written outside any page
    std::vector<Chain> chains;
};

enum class VarType : std::int32_t { Int = 0, Float = 1, String = 2, Script = 3 };

// "int", "float", "string", "script"; anything else "unknown".
const char* varTypeText(VarType type);

struct VarDecl {
    std::string name;
    VarType type = VarType::Int;
    std::optional<Value> init;
    std::optional<std::string> sourceName;
    std::optional<Span> span;
};

struct ConstDecl {
    std::string name;
    VarType type = VarType::Int;
    Value value;
    std::optional<std::string> sourceName;
    std::optional<Span> span;
};

struct ScriptDecl {
    std::string name;
    std::string code;
    std::optional<std::string> filePath;
    std::optional<std::string> sourceName;
    std::optional<Span> span;
    // Why an import's file could not be read; the script then has no code to compile.
    std::optional<std::string> readError = std::nullopt;
};

enum class ParamType : std::int32_t { Bool = 0, Int = 1, Float = 2, Enum = 3, String = 4 };

struct EnumOption {
    std::int32_t value = 0;
    std::string label;
};

struct ParamDecl {
    std::uint32_t id = 0;
    std::uint8_t rom = 0;
    ParamType type = ParamType::Int;
    std::string symbol;
    Value defaultValue;
    std::optional<std::uint8_t> size;
    std::optional<Value> min;
    std::optional<Value> max;
    std::optional<Value> step;
    std::vector<EnumOption> values;
    std::optional<std::string> label;
    std::optional<std::string> hint;
    std::optional<std::string> group;
    std::optional<std::string> unit;
    std::optional<std::string> widget;
    std::optional<Span> span;

    // Every member but the source span; values compare by alternative, then by content.
    bool operator==(const ParamDecl& other) const;
};

struct Tombstone {
    std::uint32_t id = 0;
    std::uint8_t rom = 0;
    std::optional<Span> span;
};

struct ConfigDecl {
    std::array<std::uint8_t, 16> scriptId{};
    std::vector<ParamDecl> params;
    std::vector<Tombstone> tombstones;
    std::vector<std::uint8_t> reservedRom;
    std::optional<Span> span;

    // Script id, parameters, tombstones (id and ROM key) and reserved ROM keys; spans are ignored.
    bool operator==(const ConfigDecl& other) const;
};

struct Program {
    std::string name;
    std::int32_t version = 0;
    std::vector<VarDecl> vars;
    std::vector<ConstDecl> consts;
    std::vector<ScriptDecl> scripts;
    std::vector<std::string> pawnIncludes;
    std::vector<Page> pages;
    std::optional<ConfigDecl> config;
};

}  // namespace stvcc::ast
